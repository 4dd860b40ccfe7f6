// The forklift as the levels ask to drive it. The mission points that want the fork stand on a
// trailer's deck, a wagon's bed or the dock: driven there with the fork left down, the forklift
// bumps the load's support and never gets there; with the fork raised to the deck the same
// drive arrives. And its pace against the drags the levels give it.
#include <gtest/gtest.h>

#include <string>

#include "forklift_scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"

namespace game {
namespace {

struct Reach {
    int level;
    const char* target;
    const char* route;  // script lines that bring the forklift to the point, after the fork
    double fork_up;     // seconds of fork-up before the drive
    bool arrives;
};

void PrintTo(const Reach& r, std::ostream* os) {
    *os << "level " << r.level << " " << r.target
        << (r.fork_up > 0 ? " fork raised" : " fork down");
}

class ForkliftToolReach : public forklift_test::ForkliftScene,
                          public ::testing::WithParamInterface<Reach> {
protected:
    // Whether the level reacted to the point as the fork reaching it.
    bool reacted(const Reach& r) {
        const std::string t = r.target;
        if (t == "pickforklift" || t == "dropforklift") return body()->drag == 3;
        if (t == "trailerstones") return h.find("trailerstones").child(0).active_self();
        return !shown(t);  // a load taken off the wagon vanishes from it
    }
};

TEST_P(ForkliftToolReach, OnlyARaisedForkGetsThere) {
    const Reach r = GetParam();
    open(r.level);
    if (r.level == 2) {
        // The dock's point opens once stones are on the fork.
        h.find("trailerstones").ptr()->find_component<platform::BoxCollider>()->set_enabled(true);
    }
    const std::string up =
        r.fork_up > 0 ? "0.7 press forkup\n" + std::to_string(0.7 + r.fork_up) + " release forkup\n"
                      : "";
    std::string err;
    ASSERT_TRUE(h.runner().load_script("0.5 click instructionok\n" + up + r.route, err)) << err;
    const bool ran = h.runner().run_script(0.5);
    EXPECT_EQ(reacted(r), r.arrives) << h.runner().error();
    if (!r.arrives) {
        EXPECT_FALSE(ran);
        EXPECT_NE(h.runner().error().find("in time"), std::string::npos) << h.runner().error();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ForkliftToolReach,
    ::testing::Values(Reach{0, "pickforklift",
                            "1.5 drive-to coin1 0.7\n1.6 drive-to pickforklift 0.5 8\n", 0, false},
                      Reach{0, "pickforklift",
                            "1.5 drive-to coin1 0.7\n1.6 drive-to pickforklift 0.5 8\n", 0.7, true},
                      Reach{1, "dropforklift",
                            "1.5 drive-to coin1 0.7\n1.6 drive-to dropforklift 0.5 8\n", 0, false},
                      Reach{3, "dropforklift",
                            "1.5 drive-to coin1 0.7\n1.6 drive-to dropforklift 0.5 8\n", 0, false},
                      Reach{3, "dropforklift",
                            "1.5 drive-to coin1 0.7\n1.6 drive-to dropforklift 0.5 8\n", 0.7, true},
                      Reach{2, "trailerstones",
                            "1.5 drive-to 2 -3 0.6\n1.6 drive-to trailerstones 0.4 8\n", 0, false},
                      Reach{4, "dropstonestrailer",
                            "1.5 drive-to -4 0 0.5\n1.6 drive-to dropstonestrailer 0.5 6\n", 0,
                            false}));

// The forklift's pace against the drags the levels give it: a machine's top speed on open
// ground, and still a walking pace with a load's drag of 3.
struct Pace {
    float drag;       // 0: the forklift as the level has it
    float low, high;  // metres per second after 4 s of full throttle
};

void PrintTo(const Pace& p, std::ostream* os) { *os << "drag " << p.drag; }

class ForkliftPace : public forklift_test::ForkliftScene,
                     public ::testing::WithParamInterface<Pace> {};

TEST_P(ForkliftPace, FullThrottleSettlesWithinItsBand) {
    const Pace p = GetParam();
    open(3);  // a clear run ahead of the forklift
    if (p.drag > 0) body()->set_drag(p.drag);
    std::string err;
    ASSERT_TRUE(h.runner().load_script("0.5 click instructionok\n1.0 drive 1 0\n", err)) << err;
    h.seconds(5.0);
    const float v = vehicle.get<platform::VehicleController>()->speed();
    EXPECT_GE(v, p.low);
    EXPECT_LE(v, p.high);
}

INSTANTIATE_TEST_SUITE_P(Drags, ForkliftPace,
                         ::testing::Values(Pace{0, 15 / 3.6f, 25 / 3.6f}, Pace{3, 3.0f, 4.0f}));

// The fork set down on the trailer's deck stops on it, as on the ground: it never props the
// forklift up off its rear wheels.
class ForkliftInTheYard : public forklift_test::ForkliftScene {};

TEST_F(ForkliftInTheYard, TheForkLoweredOntoTheDeckStopsOnIt) {
    open(0);
    // The pick-up point is left out, so that the fork can rest on the deck as long as it likes.
    h.find("pickforklift").ptr()->find_component<platform::BoxCollider>()->set_enabled(false);
    vehicle.set_position({6, -66, -7});
    std::string err;
    ASSERT_TRUE(
        h.runner().load_script("0.5 click instructionok\n0.6 press forkup\n1.3 release "
                               "forkup\n1.4 drive 0.4 0\n4.4 drive 0 0\n4.5 stop\n5.0 "
                               "press forkdown\n8.0 release forkdown\n",
                               err))
        << err;
    ASSERT_TRUE(h.runner().run_script(1.0)) << h.runner().error();
    const platform::Vec3 ahead = vehicle.ptr()->transform().rotation() * platform::Vec3{0, 0, 1};
    EXPECT_LT(std::abs(ahead.y), std::sin(3 / 57.3f)) << "the forklift is tipped";
    EXPECT_NEAR(vehicle.position().y, -66, 0.1) << "the forklift stands on its wheels";
    EXPECT_EQ(vehicle.get<platform::VehicleController>()->wheels_on_ground(), 4);
    EXPECT_GT(ctl->fork.position().y, -66 + 1.0f) << "the fork is over the deck, not under it";
}

// A traffic cone is a light thing: driven into at full speed, the forklift knocks it over and
// keeps going.
TEST_F(ForkliftInTheYard, AConeIsKnockedOverNotAWall) {
    open(0);
    vehicle.set_position({-3, -66, 3});
    const platform::ObjectRef cone = h.find("l0cone2");
    const platform::Vec3 stood = cone.position();
    std::string err;
    ASSERT_TRUE(h.runner().load_script("0.5 click instructionok\n0.6 drive 1 0\n", err)) << err;
    h.seconds(3.0);
    EXPECT_GT(vehicle.position().z, stood.z + 3) << "the cone stopped the forklift";
    EXPECT_GT(vehicle.get<platform::VehicleController>()->speed(), 3);
    const platform::Vec3 up = cone.ptr()->transform().rotation() * platform::Vec3{0, 1, 0};
    EXPECT_TRUE(glm::length(cone.position() - stood) > 1 || up.y < 0.7f) << "the cone stands";
}

// A forklift rolled onto its side: after 2 s the "Reset" button shows, and pressing it stands
// the forklift back on its wheels where it lay.
TEST_F(ForkliftInTheYard, ResetStandsAForkliftOnItsSideBackOnItsWheels) {
    open(3);
    std::string err;
    ASSERT_TRUE(h.runner().load_script("0.5 click instructionok\n", err)) << err;
    h.seconds(1.0);
    // Held on its side, as if it lay against something.
    body()->set_kinematic(true);
    vehicle.set_rotation(platform::euler(0, 0, 95));
    vehicle.set_position(vehicle.position() + platform::Vec3{0, 1, 0});
    h.seconds(1.0);
    EXPECT_FALSE(shown("Reset"));
    h.seconds(1.5);
    ASSERT_TRUE(shown("Reset"));
    body()->set_kinematic(false);
    ASSERT_TRUE(h.runner().load_script(std::to_string(h.now()) + " click Reset\n", err, 0)) << err;
    h.seconds(2.0);
    EXPECT_FALSE(shown("Reset"));
    EXPECT_GT((vehicle.rotation() * platform::Vec3{0, 1, 0}).y, 0.99f);
    EXPECT_EQ(vehicle.get<platform::VehicleController>()->wheels_on_ground(), 4);
}

}  // namespace
}  // namespace game
