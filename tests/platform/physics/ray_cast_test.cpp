// The exact box cast finds the first box a segment enters, on boxes and compounds of boxes,
// and keeps Bullet's filter, skip and start-inside rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/bullet_bridge.h"

namespace platform {
namespace {

struct RayWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    btCollisionObject& add(btCollisionShape* shape, const btTransform& pose,
                           int group = collision_group::kStatic) {
        shapes.emplace_back(shape);
        auto& o = objects.emplace_back(std::make_unique<btCollisionObject>());
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        world.addCollisionObject(
            o.get(), group,
            collision_group::kSolid | collision_group::kCamera | collision_group::kWheelRay);
        return *o;
    }
    ~RayWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

btTransform pose(float yaw, float pitch, btVector3 at) {
    btQuaternion q;
    q.setEulerZYX(0, yaw, pitch);
    return btTransform(q, at);
}

// The first point of a segment inside any box of the world, found by sampling it finely: the
// reference the exact cast is held to (Bullet's own iterative cast is off by up to a few tens
// of centimetres on long segments, so it is only the reference for hit or miss).
float first_inside(const RayWorld& w, const btVector3& from, const btVector3& to, int samples) {
    auto inside = [](const btTransform& pose, const btCollisionShape* shape, btVector3 q) {
        const btVector3 l = pose.inverse()(q);
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        return std::abs(l.x()) <= h.x() && std::abs(l.y()) <= h.y() && std::abs(l.z()) <= h.z();
    };
    for (int k = 0; k <= samples; ++k) {
        const float t = float(k) / samples;
        const btVector3 q = from + (to - from) * t;
        for (const auto& o : w.objects) {
            const btCollisionShape* shape = o->getCollisionShape();
            if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                if (inside(o->getWorldTransform(), shape, q)) return t;
                continue;
            }
            const auto* c = static_cast<const btCompoundShape*>(shape);
            for (int m = 0; m < c->getNumChildShapes(); ++m)
                if (inside(o->getWorldTransform() * c->getChildTransform(m), c->getChildShape(m),
                           q))
                    return t;
        }
    }
    return 2;
}

TEST(RayCast, HitsRotatedBoxesAndCompoundsExactly) {
    RayWorld w;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 6; ++i) {
        auto* box = new btBoxShape(
            btVector3(0.4f + std::abs(u(rng)), 0.3f + std::abs(u(rng)), 0.5f + std::abs(u(rng))));
        w.add(box, pose(u(rng) * 3, u(rng), btVector3(u(rng) * 6, u(rng) * 2, u(rng) * 6)));
    }
    auto* compound = new btCompoundShape();
    for (int i = 0; i < 3; ++i) {
        // The compound does not own its children: the world's list does.
        auto& child = w.shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.4f, 0.6f)));
        compound->addChildShape(pose(u(rng), 0, btVector3(i * 1.2f, 0.3f * i, 0)), child.get());
    }
    w.add(compound, pose(0.7f, 0.2f, btVector3(-2, 3, 1)));
    w.world.updateAabbs();

    constexpr int kSamples = 2000;
    int hits = 0, grazes = 0, same_as_bullet = 0;
    for (int i = 0; i < 200; ++i) {
        const btVector3 from(u(rng) * 9, 7 + u(rng) * 2, u(rng) * 9);  // above every box
        const btVector3 to(u(rng) * 5, -3 + u(rng), u(rng) * 5);
        const float truth = first_inside(w, from, to, kSamples);
        RayHit hit;
        const bool ours = cast_ray(w.world, from, to, collision_group::kCamera,
                                   collision_group::kStatic, nullptr, hit);
        // Sampling can step over a box that the segment only grazes; that must stay rare.
        if (ours != (truth <= 1)) {
            ++grazes;
            continue;
        }
        if (!ours) continue;
        ++hits;
        EXPECT_LE(hit.fraction, truth + 1e-6f) << "ray " << i;
        EXPECT_GT(hit.fraction, truth - 1.5f / kSamples) << "ray " << i;
        EXPECT_NEAR(hit.normal.length(), 1.0f, 1e-5f) << "ray " << i;
        EXPECT_LT(hit.normal.dot(to - from), 0.0f) << "ray " << i;
        EXPECT_LT((hit.point - (from + (to - from) * hit.fraction)).length(), 1e-4f);

        btCollisionWorld::ClosestRayResultCallback ref(from, to);
        ref.m_collisionFilterGroup = collision_group::kCamera;
        ref.m_collisionFilterMask = collision_group::kStatic;
        w.world.rayTest(from, to, ref);
        same_as_bullet += ref.hasHit() && ref.m_collisionObject == hit.object;
    }
    // The table of segments exercises both outcomes, and Bullet sees the same boxes.
    EXPECT_GT(hits, 25);
    EXPECT_LT(hits, 180);
    EXPECT_LE(grazes, 2);
    EXPECT_GE(same_as_bullet, hits * 95 / 100);
}

TEST(RayCast, KeepsFilterSkipAndStartInsideRules) {
    RayWorld w;
    auto& ground =
        w.add(new btBoxShape(btVector3(10, 0.5f, 10)), pose(0, 0, btVector3(0, -0.5f, 0)));
    auto& load = w.add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), pose(0, 0, btVector3(0, 1, 0)),
                       collision_group::kLoad);
    w.world.updateAabbs();
    const btVector3 from(0, 5, 0), to(0, -2, 0);
    RayHit hit;

    struct Case {
        const char* what;
        btVector3 from;
        int mask;
        const btCollisionObject* skip;
        const btCollisionObject* expect;
        float fraction;
    } cases[] = {
        {"nearest of all", from, collision_group::kSolid, nullptr, &load, 3.5f / 7},
        {"mask leaves the load out", from, collision_group::kStatic, nullptr, &ground, 5.0f / 7},
        {"skipped load", from, collision_group::kSolid, &load, &ground, 5.0f / 7},
        {"starting inside the load", btVector3(0, 1.2f, 0), collision_group::kSolid, nullptr,
         &ground, 1.2f / 3.2f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cast_ray(w.world, c.from, to, collision_group::kWheelRay, c.mask, c.skip, hit))
            << c.what;
        EXPECT_EQ(hit.object, c.expect) << c.what;
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-4f) << c.what;
        EXPECT_NEAR(hit.normal.y(), 1.0f, 1e-5f) << c.what;
    }
    EXPECT_FALSE(cast_ray(w.world, from, btVector3(0, 2.5f, 0), collision_group::kWheelRay,
                          collision_group::kSolid, nullptr, hit));
    EXPECT_EQ(hit.object, nullptr);
}

}  // namespace
}  // namespace platform
