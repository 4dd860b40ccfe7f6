// The rotation conventions the tool controllers' limits are written against: a turn of t degrees
// about x has an x component of sin(t/2), Euler angles turn z, then x, then y, readings lie in
// [0, 360), and quaternions change continuously so that limits on their components hold.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180.0; }

void expect_vec_near(Vec3 got, Vec3 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The same rotation, whichever sign the quaternion has.
void expect_same_rotation(Quat a, Quat b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << "dot " << glm::dot(a, b);
}

// A little hierarchy without a scene: transforms need nothing else.
struct Rig {
    std::unique_ptr<GameObject> root = std::make_unique<GameObject>("parent", nullptr);
    GameObject* child = root->add_child(std::make_unique<GameObject>("child", nullptr));
    ObjectRef parent_ref() const { return root->ref(); }
    ObjectRef child_ref() const { return child->ref(); }
};

TEST(CoreTransform, ATurnAboutXHasAnXComponentOfSinHalfTheAngle) {
    for (double t : {-30.38, -15.0, -1.0, 0.0, 0.06, 45.0, 90.0, 179.0}) {
        SCOPED_TRACE(t);
        const Quat q = euler(static_cast<float>(t), 0, 0);
        EXPECT_NEAR(q.x, std::sin(rad(t) / 2), 1e-6);
        EXPECT_NEAR(q.w, std::cos(rad(t) / 2), 1e-6);
        EXPECT_NEAR(q.y, 0, 1e-7);
        EXPECT_NEAR(q.z, 0, 1e-7);

        // The same through an object turned in its own frame from rest.
        Rig r;
        r.child_ref().rotate_local({static_cast<float>(t), 0, 0});
        EXPECT_NEAR(r.child_ref().rotation().x, std::sin(rad(t) / 2), 1e-6);
    }
}

TEST(CoreTransform, EulerTurnsZThenXThenYAboutTheWorldAxes) {
    const Vec3 right{1, 0, 0}, up{0, 1, 0}, fwd{0, 0, 1};
    const struct {
        Vec3 e;
        Vec3 v;
        Vec3 want;
    } cases[] = {
        {{0, 90, 0}, fwd, right},   // y turns forward to the right
        {{90, 0, 0}, fwd, -up},     // x pitches forward down
        {{0, 0, 90}, right, up},    // z rolls right to up
        {{90, 90, 0}, fwd, -up},    // x before y
        {{90, 0, 90}, right, fwd},  // z before x
        {{0, 90, 90}, right, up},   // z before y
        {{30, 0, 0}, up, {0, 0.866025f, 0.5f}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e.x << "," << c.e.y << "," << c.e.z);
        expect_vec_near(euler(c.e) * c.v, c.want);
    }
}

TEST(CoreTransform, EulerAnglesReadEachAngleInZeroTo360) {
    const struct {
        Vec3 in;
        Vec3 want;
    } cases[] = {
        {{-30, 0, 0}, {330, 0, 0}},        {{10, -90, -45}, {10, 270, 315}},
        {{0, 360, 0}, {0, 0, 0}},          {{0, 720.5f, 0}, {0, 0.5f, 0}},
        {{45, 30, -10}, {45, 30, 350}},    {{0, -1e-5f, 0}, {0, 0, 0}},
        {{-0.06f, 0, 0}, {359.94f, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        const Vec3 got = euler_angles_of(euler(c.in));
        for (float a : {got.x, got.y, got.z}) {
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 360);
        }
        // 359.99... and 0 are the same angle; compare on the circle.
        for (int i = 0; i < 3; ++i) {
            const float d = std::fmod(std::abs(got[i] - c.want[i]), 360.0f);
            EXPECT_LT(std::min(d, 360.0f - d), 2e-3f) << "angle " << i << " reads " << got[i];
        }
    }
    // Readings beyond the principal range still describe the same rotation, gimbal lock too.
    for (Vec3 e : {Vec3{100, 0, 0}, Vec3{90, 30, 0}, Vec3{-90, 10, 0}, Vec3{-170, 200, 15}}) {
        const Vec3 got = euler_angles_of(euler(e));
        for (float a : {got.x, got.y, got.z}) {
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 360);
        }
        expect_same_rotation(euler(got), euler(e));
    }
}

TEST(CoreTransform, QuaternionsChangeContinuouslyAndAreNeverSignFlipped) {
    for (Quat parent_rot : {Quat{1, 0, 0, 0}, euler(0, 40, 0), euler(20, -70, 10)}) {
        Rig r;
        r.parent_ref().set_rotation(parent_rot);
        ObjectRef arm = r.child_ref();
        Quat last = arm.rotation();
        float last_local_x = arm.local_rotation().x;
        for (int i = 0; i < 400; ++i) {
            arm.rotate_local({-1, 0, 0});
            const Quat q = arm.rotation();
            // A flipped sign would jump by about 2 in one component.
            EXPECT_LT(
                glm::length(glm::vec4(q.x - last.x, q.y - last.y, q.z - last.z, q.w - last.w)),
                0.02f)
                << "step " << i;
            // Turning the negative way lowers the local x component over the first half turn.
            if (i < 179) {
                EXPECT_LT(arm.local_rotation().x, last_local_x) << "step " << i;
            }
            last = q;
            last_local_x = arm.local_rotation().x;
        }
    }
}

TEST(CoreTransform, RotateLocalTurnsInTheObjectsOwnFrame) {
    {
        Rig r;
        r.parent_ref().set_rotation(euler(0, 90, 0));
        r.parent_ref().rotate_local({90, 0, 0});
        // Pitching about its own (turned) x axis points it down; about the world x axis it
        // would keep pointing right.
        expect_vec_near(r.parent_ref().forward(), {0, -1, 0});
    }
    {
        Rig r;
        r.parent_ref().set_rotation(euler(0, 0, 90));
        r.child_ref().rotate_local({0, 90, 0});
        expect_same_rotation(r.child_ref().local_rotation(), euler(0, 90, 0));
        expect_vec_near(r.child_ref().forward(), {0, 1, 0});
    }
}

TEST(CoreTransform, TranslateLocalMovesAlongTheObjectsOwnAxesInWorldUnits) {
    const struct {
        const char* what;
        Vec3 parent_rot;
        Vec3 parent_scale;
        Vec3 own_rot;
        Vec3 own_scale;
        Vec3 v;
        Vec3 want;
    } cases[] = {
        {"unturned", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 0, 2}},
        {"turned", {0, 0, 0}, {1, 1, 1}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
        {"own scale ignored", {0, 0, 0}, {1, 1, 1}, {0, 90, 0}, {3, 3, 3}, {0, 0, 1}, {1, 0, 0}},
        {"parent scale ignored",
         {0, 0, 0},
         {2, 2, 2},
         {90, 0, 0},
         {1, 1, 1},
         {0, 0, 1},
         {0, -1, 0}},
        {"parent turned", {0, 180, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {-1, 0, 0}},
        {"both turned", {0, 90, 0}, {1, 1, 1}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, -1}},
        {"backwards", {0, 0, 0}, {1, 1, 1}, {0, 90, 0}, {1, 1, 1}, {0, 0, -0.5f}, {-0.5f, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.parent_ref().set_position({3, 1, 170});
        r.parent_ref().set_rotation(euler(c.parent_rot));
        r.root->transform().local_scale = c.parent_scale;
        r.child->transform().local_position = {0.5f, 0, 2};
        r.child_ref().set_local_rotation(euler(c.own_rot));
        r.child->transform().local_scale = c.own_scale;
        const Vec3 before = r.child_ref().position();
        r.child_ref().translate_local(c.v);
        expect_vec_near(r.child_ref().position() - before, c.want);
    }
}

TEST(CoreTransform, WorldPoseWritesUnderATurnedScaledParentReadBack) {
    Rig r;
    r.parent_ref().set_position({10, -2, 5});
    r.parent_ref().set_rotation(euler(15, 60, -20));
    r.root->transform().local_scale = {2, 0.5f, 3};
    ObjectRef c = r.child_ref();
    c.set_position({1, 2, 3});
    c.set_rotation(euler(5, 10, 15));
    expect_vec_near(c.position(), {1, 2, 3}, 1e-4f);
    expect_same_rotation(c.rotation(), euler(5, 10, 15));

    // The child follows its parent.
    r.parent_ref().set_position({11, -2, 5});
    expect_vec_near(c.position(), {2, 2, 3}, 1e-4f);
}

// World poses are cached. Whatever way a transform above is changed, a pose read before the
// change must not come back afterwards: each write is checked against a fresh hierarchy that
// had the same local values from the start.
TEST(CoreTransform, CachedWorldPosesFollowEveryKindOfWriteAbove) {
    struct Chain {
        std::unique_ptr<GameObject> root = std::make_unique<GameObject>("root", nullptr);
        GameObject* mid = root->add_child(std::make_unique<GameObject>("mid", nullptr));
        GameObject* tip = mid->add_child(std::make_unique<GameObject>("tip", nullptr));
        Chain() {
            root->transform().local_position = Vec3{1, 2, 3};
            mid->transform().local_position = Vec3{0, 1, 2};
            mid->transform().local_rotation = euler(0, 30, 0);
            tip->transform().local_position = Vec3{0.5f, 0, 1};
        }
    };
    const struct {
        const char* what;
        std::function<void(GameObject&, GameObject&)> write;  // on (root, mid)
    } writes[] = {
        {"root moved",
         [](GameObject& r, GameObject&) {
             r.ref().set_position({4, 0, -2});
         }},
        {"root turned", [](GameObject& r, GameObject&) { r.ref().set_rotation(euler(0, 90, 10)); }},
        {"root local position",
         [](GameObject& r, GameObject&) {
             r.ref().set_local_position({7, 7, 7});
         }},
        {"root scaled",
         [](GameObject& r, GameObject&) {
             r.transform().local_scale = Vec3{2, 1, 3};
         }},
        {"root added to",
         [](GameObject& r, GameObject&) {
             r.transform().local_position += Vec3{0, 5, 0};
         }},
        {"root turned in place",
         [](GameObject& r, GameObject&) { r.transform().local_rotation *= euler(20, 0, 0); }},
        {"mid rotated locally",
         [](GameObject&, GameObject& m) {
             m.ref().rotate_local({0, 0, 45});
         }},
        {"mid translated",
         [](GameObject&, GameObject& m) {
             m.ref().translate_local({0, 0, 3});
         }},
        {"mid scaled down", [](GameObject&, GameObject& m) { m.transform().local_scale /= 2.0f; }},
        {"mid posed like root",
         [](GameObject& r, GameObject& m) { m.ref().copy_world_pose_from(r.ref()); }},
    };
    for (auto& w : writes) {
        SCOPED_TRACE(w.what);
        Chain cached;
        (void)cached.tip->transform().position();  // fill the caches
        (void)cached.mid->transform().rotation();
        w.write(*cached.root, *cached.mid);

        Chain fresh;
        for (auto [from, to] : {std::pair{cached.root.get(), fresh.root.get()},
                                {cached.mid, fresh.mid},
                                {cached.tip, fresh.tip}}) {
            to->transform().local_position = static_cast<Vec3>(from->transform().local_position);
            to->transform().local_rotation = static_cast<Quat>(from->transform().local_rotation);
            to->transform().local_scale = static_cast<Vec3>(from->transform().local_scale);
        }
        for (auto [c, f] : {std::pair{cached.mid, fresh.mid}, {cached.tip, fresh.tip}}) {
            expect_vec_near(c->transform().position(), f->transform().position());
            expect_same_rotation(c->transform().rotation(), f->transform().rotation());
            expect_vec_near(c->transform().lossy_scale(), f->transform().lossy_scale());
        }
    }
}

TEST(CoreTransform, ACopyOfALocalValueIsAPlainValue) {
    Rig r;
    auto p = r.child->transform().local_position;
    p = Vec3{9, 9, 9};
    p += Vec3{1, 1, 1};
    expect_vec_near(r.child_ref().position(), {0, 0, 0});
}

#ifndef NDEBUG
// Writing one component of a local value in place goes past the cache; builds with checks
// stop at the next read rather than hand back a stale pose.
TEST(CoreTransformDeathTest, AValueWrittenInPlaceIsCaughtOnTheNextRead) {
    EXPECT_DEATH(
        {
            Rig r;
            (void)r.child_ref().position();
            r.root->transform().local_position.x = 5;
            (void)r.child_ref().position();
        },
        "written in place");
}
#endif

}  // namespace
}  // namespace platform
