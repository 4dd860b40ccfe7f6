// Every device adds into the one driving input, within its range.
#include "app/drive_input.h"

#include <gtest/gtest.h>

#include <array>

#include "app/bindings.h"

namespace {

using app::KeyState;
using app::PadState;

TEST(DriveInput, KeysPadsAndTouchAddUpWithinRange) {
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

// A key bound to driving drives, and the keys it replaced no longer do.
TEST(DriveInput, ARemappedKeyDrivesAndTheOldOnesStop) {
    platform::Controls c;
    app::define_controls(c);
    ASSERT_TRUE(c.bind("forward", SDL_SCANCODE_M));
    ASSERT_TRUE(c.bind("brake", SDL_SCANCODE_B));
    std::array<Uint8, SDL_NUM_SCANCODES> state{};
    auto drive = [&](std::initializer_list<SDL_Scancode> held) {
        state.fill(0);
        for (SDL_Scancode k : held) state[k] = 1;
        return app::merge_drive_input({}, app::keys_from(c, state.data(), SDL_NUM_SCANCODES), {});
    };
    EXPECT_EQ(drive({SDL_SCANCODE_M}).throttle, 1);
    EXPECT_EQ(drive({SDL_SCANCODE_UP, SDL_SCANCODE_W}).throttle, 0);
    EXPECT_TRUE(drive({SDL_SCANCODE_B}).brake);
    EXPECT_FALSE(drive({SDL_SCANCODE_SPACE}).brake);
    EXPECT_EQ(drive({SDL_SCANCODE_DOWN}).throttle, -1) << "the others keep their keys";
    // Out of the box, every default is held by its own action alone.
    platform::Controls fresh;
    app::define_controls(fresh);
    for (const auto& a : fresh.actions())
        for (int code : a.defaults) {
            const platform::Controls::Action* holder = fresh.action_of(code);
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->name, a.name) << fresh.code_name(code);
        }
    EXPECT_EQ(c.code_name(SDL_SCANCODE_M), "M");
}

}  // namespace
