// Every device adds into the one driving input, within its range.
#include "app/drive_input.h"

#include <gtest/gtest.h>

namespace {

using app::KeyState;
using app::PadState;

// The expected throttle and steer are sums over touch, keys and pad, clamped to -1..1. In the
// clamp case throttle is 1 + 1 = 2 and steer 0.5 + 1 = 1.5, and both must come out as 1. Brake is
// an or: one device asking is enough.
TEST(DriveInput, KeysPadsAndTouchAddUpWithinRange) {
    // The trigger row fixes a smaller dead zone than the stick's: 0.525 must give 0.5, where the
    // stick's 0.15 would give about 0.44.
    const struct {
        const char* what;
        platform::VehicleInput touch;
        KeyState keys;
        PadState pad;
        float throttle, steer;
        bool brake;
    } cases[] = {
        {"nothing", {}, {}, {}, 0, 0, false},
        {"up and right keys", {}, {true, false, false, true, false}, {}, 1, 1, false},
        {"both arrows cancel", {}, {true, true, true, true, false}, {}, 0, 0, false},
        {"trigger half way", {}, {}, {0, 0.525f, 0, false}, 0.5f, 0, false},
        {"left trigger backs up", {}, {}, {0, 0, 1, false}, -1, 0, false},
        {"stick inside its dead zone", {}, {}, {0.1f, 0, 0, false}, 0, 0, false},
        {"stick hard left", {}, {}, {-1, 0, 0, false}, 0, -1, false},
        {"key and touch clamp",
         {1, 0.5f, false},
         {true, false, false, true, false},
         {},
         1,
         1,
         false},
        {"any brake brakes", {0, 0, false}, {}, {0, 0, 0, true}, 0, 0, true},
        {"space brakes", {}, {false, false, false, false, true}, {}, 0, 0, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::VehicleInput in = app::merge_drive_input(c.touch, c.keys, c.pad);
        EXPECT_NEAR(in.throttle, c.throttle, 1e-4);
        EXPECT_NEAR(in.steer, c.steer, 1e-4);
        EXPECT_EQ(in.brake, c.brake);
    }
}

TEST(DriveInput, TheDeadZoneStartsSteeringFromZero) {
    EXPECT_EQ(app::dead_zone(0.15f), 0);
    EXPECT_NEAR(app::dead_zone(0.2f), 0.0588f, 1e-3);
    EXPECT_NEAR(app::dead_zone(-0.575f), -0.5f, 1e-4);
    EXPECT_EQ(app::dead_zone(1.0f), 1.0f);
}

}  // namespace
