/*
 * Plays scripted drags against the garage's orbit camera and checks the yaw, tilt, position and
 * drag flags that come out. Orbit loads a scene and keeps hold of its camera; script() queues
 * input, run() steps frames until that input is used up, and pose() turns the camera's axes into
 * angles to compare. The drag flags are statics of the component, so they are read through the
 * class and not through one camera. The main suite runs twice, with mobile off and on, because the
 * turn per pixel differs between the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "garage/RG_RotateAround.h"

namespace {

using game::RG_RotateAround;
using platform::Vec3;
using sw_test::Harness;

struct Pose {
    double yaw, pitch;  // degrees, from the camera's forward axis
    Vec3 position;
};

// The showroom camera of the forklift garage, turning on its own switched off unless asked.
class Orbit {
public:
    // The component exists only once the scene is loaded, so its speed is set afterwards. With the
    // default of 0, a change of yaw in a test comes from the drag alone.
    explicit Orbit(bool mobile, float spin = 0, const std::string& scene = "GarageForklift")
        : h_(options(mobile)) {
        h_.load(scene);
        cam_ = h_.find("Camera");
        orbit_ = h_.component<RG_RotateAround>("Camera");
        orbit_->rotationSpeed = spin;
    }
    static platform::EngineOptions options(bool mobile) {
        auto o = sw_test::default_options();
        o.mobile = mobile;
        return o;
    }

    Harness& h() { return h_; }
    RG_RotateAround& orbit() { return *orbit_; }
    // Yaw is 0 along +z and grows towards +x; pitch is positive when the camera looks down. Yaw
    // jumps at 180 degrees, so the tests compare it through std::remainder.
    Pose pose() const {
        const Vec3 f = cam_.forward();
        return {glm::degrees<double>(std::atan2(f.x, f.z)), glm::degrees<double>(std::asin(-f.y)),
                cam_.position()};
    }
    // The camera sits `distance` from the target and looks straight at it.
    // Above the top face of the garage's floor, with room for the near plane.
    void expect_above_the_floor() const {
        const auto floor = h_.scene().find("Floor");
        // The floor's position is its centre, so half its height is added to reach the top face.
        const float top = floor.position().y + floor.ptr()->transform().lossy_scale().y / 2;
        EXPECT_GT(cam_.position().y, top + 0.1f) << "the camera went under the floor";
    }
    // A dot product within 1e-4 of 1 lets the view miss the target by about 0.8 degrees at most.
    void expect_on_sphere() const {
        const Vec3 to = h_.scene().find("ShowroomTarget").position() - cam_.position();
        EXPECT_NEAR(glm::length(to), orbit_->distance, 1e-3);
        EXPECT_NEAR(glm::dot(glm::normalize(to), cam_.forward()), 1.0, 1e-4);
    }
    void script(const std::string& s) {
        std::string err;
        // Script times count from the current moment, so scripts can follow one another. A failed
        // ASSERT here leaves only this function, not the calling test.
        ASSERT_TRUE(h_.runner().load_script(s, err, h_.now())) << err;
    }
    // Frames until the script is used up, with isDrag at the end of each frame.
    std::vector<bool> run() {
        std::vector<bool> drag;
        // A script that is already used up gives an empty list. Otherwise the last entry belongs
        // to the frame that finished the script.
        while (!h_.runner().script_done()) {
            h_.frames(1);
            drag.push_back(RG_RotateAround::isDrag);
        }
        return drag;
    }

private:
    // Mutable because the const checks look objects up through the harness. The pointer to the
    // component below is borrowed from the loaded scene, so another load would leave it stale.
    mutable Harness h_;
    platform::ObjectRef cam_;
    RG_RotateAround* orbit_;
};

class GarageOrbit : public ::testing::TestWithParam<bool> {};  // on a phone or not

TEST_P(GarageOrbit, ATapOrADragUnderFivePixelsOnEitherAxisEndsAtTheRelease) {
    struct Case {
        const char* what;
        int dx, dy;
    };
    // Each case has at least one axis under five pixels: 100 across with 4 along the other axis
    // still counts as short.
    for (const Case c : {Case{"tap", 0, 0}, Case{"flat", 120, 3}, Case{"upright", 4, 120},
                         Case{"just short", 100, 4}}) {
        SCOPED_TRACE(c.what);
        Orbit o(GetParam());
        o.h().frames(1);
        o.script("0 drag 640 300 " + std::to_string(640 + c.dx) + " " + std::to_string(300 + c.dy) +
                 " 0.1\n");
        const std::vector<bool> drag = o.run();
        ASSERT_FALSE(drag.empty());
        // A tap has no movement to follow, so only the real drags are checked at their middle
        // frame.
        if (c.dx || c.dy) {
            EXPECT_TRUE(drag[drag.size() / 2]) << "dragging follows the finger";
        }
        EXPECT_FALSE(drag.back()) << "over at the release frame";
        EXPECT_FALSE(RG_RotateAround::isMousePressed);
    }
}

TEST_P(GarageOrbit, ALongDiagonalDragRunsOnForOneCountingPeriodAndTurnsByTheFactors) {
    Orbit o(GetParam());
    o.h().frames(1);
    const Pose before = o.pose();
    o.script("0 drag 600 300 700 340 0.2\n");
    const std::vector<bool> drag = o.run();
    EXPECT_TRUE(drag.back()) << "still dragging at the release";
    const Pose released = o.pose();
    // A drag moves the turn by pixels x speed x factor (the mouse axes are pixels x 0.1).
    const double per_pixel_x = GetParam() ? 250 * 0.008 : 0.1 * 250 * 0.02;
    // For 100 by 40 pixels, mobile turns 100 x 2 = 200 degrees and tilts 40 x 0.96 = 38.4; desktop
    // turns 50 and tilts 9.6. The mobile yaw passes the 180 degree jump, and its tilt can reach
    // the lower limit, hence the remainder and the max below.
    const double per_pixel_y = GetParam() ? 120 * 0.008 : 0.1 * 120 * 0.02;
    EXPECT_NEAR(std::remainder(released.yaw - before.yaw - 100 * per_pixel_x, 360.0), 0, 0.01);
    const double low = o.orbit().yMinLimit;
    EXPECT_NEAR(released.pitch, std::max(low, before.pitch - 40 * per_pixel_y), 0.01)
        << "a finger moving up the screen lowers the tilt";
    o.h().frames(1);
    EXPECT_TRUE(RG_RotateAround::isDrag) << "the first count comes 0.02 s after the release";
    o.h().frames(2);
    EXPECT_FALSE(RG_RotateAround::isDrag);
    // The counting goes on, and a new drag starts afresh.
    o.script("0 drag 700 340 720 300 0.1\n");
    const std::vector<bool> again = o.run();
    EXPECT_TRUE(again[again.size() / 2]);
    o.expect_on_sphere();
}

TEST_P(GarageOrbit, TheTiltNeverLeavesItsLimitsAndTheCameraStaysOnItsSphere) {
    Orbit o(GetParam());
    o.h().frames(1);
    // The scene's own pose is where the orbit starts.
    EXPECT_NEAR(o.pose().yaw, 30, 1e-3);
    EXPECT_NEAR(o.pose().pitch, 16, 1e-3);
    o.expect_on_sphere();

    const double low = o.orbit().yMinLimit;
    // Both start beyond the opposite end, so the first frame replaces them. The checks after the
    // loop then prove that the limits were really reached.
    double lowest = 90, highest = -90;
    for (const char* drag : {"0 drag 300 50 900 700 0.3\n", "0 drag 900 700 300 20 0.3\n",
                             "0 drag 300 20 320 710 0.2\n"}) {
        o.script(drag);
        while (!o.h().runner().script_done()) {
            // Checking each frame catches an overshoot in the middle of a drag that the final pose
            // would hide.
            o.h().frames(1);
            const double p = o.pose().pitch;
            EXPECT_GE(p, low - 1e-3);
            // Even at its lowest the camera looks at the showroom from above its floor.
            EXPECT_GT(o.pose().position.y, 0.2);
            EXPECT_LE(p, 80 + 1e-3);
            lowest = std::min(lowest, p);
            highest = std::max(highest, p);
            o.expect_on_sphere();
            o.expect_above_the_floor();
        }
        // A long drag runs on after its release, so these frames let it end before the next one
        // starts.
        o.h().frames(3);
    }
    EXPECT_NEAR(lowest, low, 1e-3);
    EXPECT_NEAR(highest, 80, 1e-3);
}

TEST(GarageOrbitFloor, NoShowroomCameraGoesUnderItsFloor) {
    for (const char* scene : {"GarageForklift", "GarageLoader", "GarageExcvator"}) {
        SCOPED_TRACE(scene);
        Orbit o(false, 0, scene);
        o.h().frames(1);
        // A finger pulled down the whole screen and back up tilts to both ends.
        for (const char* drag : {"0 drag 640 20 660 710 0.3\n", "0 drag 640 710 620 20 0.3\n"}) {
            o.script(drag);
            while (!o.h().runner().script_done()) {
                o.h().frames(1);
                o.expect_above_the_floor();
            }
            o.h().frames(3);
            o.expect_above_the_floor();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Garage, GarageOrbit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mobile" : "Desktop"; });

TEST(GarageOrbitIdle, WithNobodyDraggingTheCameraTurnsOnlyByItsRotationSpeed) {
    for (float spin : {0.0f, 1.0f, -2.0f}) {
        SCOPED_TRACE(spin);
        Orbit o(false, spin);
        o.h().frames(1);
        const Pose before = o.pose();
        o.h().seconds(1.0);
        const Pose after = o.pose();
        // A speed of 1 gives 250 x 0.02 = 5 degrees in the second, and -2 gives -10.
        EXPECT_NEAR(std::remainder(after.yaw - before.yaw - spin * 250 * 0.02, 360.0), 0, 1e-2);
        EXPECT_NEAR(after.pitch, before.pitch, 1e-4);
        o.expect_on_sphere();
    }
}

TEST(GarageOrbitIdle, TwoFingersStopTheCameraFollowing) {
    Orbit o(true);
    o.h().frames(1);
    const Pose before = o.pose();
    // The press on Title is held past the end of this script; the next script releases it.
    o.script("0 press Title\n0.02 drag 400 300 700 500 0.3\n");
    for (bool d : o.run()) EXPECT_FALSE(d);
    EXPECT_NEAR(o.pose().yaw, before.yaw, 1e-4);
    EXPECT_NEAR(o.pose().pitch, before.pitch, 1e-4);
    // With the second finger gone the same drag turns the camera.
    o.script("0 release Title\n0.05 drag 400 300 700 500 0.3\n");
    o.run();
    // 300 pixels at 2 degrees each make 600, which the remainder brings to -120, well over 10.
    EXPECT_GT(std::abs(std::remainder(o.pose().yaw - before.yaw, 360.0)), 10);
}

TEST(GarageOrbitIdle, WithoutATargetTheCameraKeepsTheScenePose) {
    Orbit o(false, 1);
    // The spin of 1 and the drag both try to move the camera here. The comparisons are exact
    // because the pose must not change even by rounding.
    o.orbit().target = {};
    const Vec3 at = o.h().find("Camera").position();
    const platform::Quat facing = o.h().find("Camera").rotation();
    o.script("0 drag 600 300 700 400 0.2\n");
    o.run();
    o.h().seconds(0.5);
    EXPECT_EQ(o.h().find("Camera").position(), at);
    EXPECT_EQ(o.h().find("Camera").rotation(), facing);
}

}  // namespace
