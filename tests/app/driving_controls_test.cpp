// The on-screen driving controls: which fingers they take and what they ask of the vehicle.
#include "app/driving_controls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::DrivingControls;
using platform::Vec2;

constexpr float kW = 1280, kH = 720;

Vec2 centre_of(const DrivingControls& c, DrivingControls::Part p) {
    for (const auto& s : c.shapes())
        if (s.part == p) return s.rect.center();
    ADD_FAILURE() << "no such control";
    return {-1, -1};
}

TEST(AppDrivingControls, ArrowsSteerAndDriveWhileHeld) {
    using P = DrivingControls::Part;
    DrivingControls c;
    c.layout(0, kW, kH, 1);
    const struct {
        P part;
        float throttle, steer;
    } cases[] = {{P::Left, 0, -1}, {P::Right, 0, 1}, {P::Forward, 1, 0}, {P::Reverse, -1, 0}};
    for (const auto& k : cases) {
        EXPECT_TRUE(c.press(3, centre_of(c, k.part)));
        EXPECT_FLOAT_EQ(c.input().throttle, k.throttle);
        EXPECT_FLOAT_EQ(c.input().steer, k.steer);
        EXPECT_TRUE(c.release(3));
        EXPECT_FLOAT_EQ(c.input().throttle, 0);
        EXPECT_FLOAT_EQ(c.input().steer, 0);
    }
    // Two fingers at once: forward and left together.
    c.press(1, centre_of(c, P::Forward));
    c.press(2, centre_of(c, P::Left));
    EXPECT_FLOAT_EQ(c.input().throttle, 1);
    EXPECT_FLOAT_EQ(c.input().steer, -1);
    c.release(1);
    EXPECT_FLOAT_EQ(c.input().throttle, 0);
    EXPECT_FLOAT_EQ(c.input().steer, -1);
}

TEST(AppDrivingControls, LeavesOtherFingersToTheGame) {
    DrivingControls c;
    c.layout(0, kW, kH, 1);
    EXPECT_FALSE(c.press(1, {kW / 2, kH / 2}));
    EXPECT_FALSE(c.move(1, {kW / 2, 10}));
    EXPECT_FALSE(c.release(1));
    // A finger that started on a control stays its own even when it slides off.
    ASSERT_TRUE(c.press(2, centre_of(c, DrivingControls::Part::Right)));
    EXPECT_TRUE(c.move(2, {kW / 2, kH / 2}));
    EXPECT_TRUE(c.owns(2));
    EXPECT_TRUE(c.release(2));
    EXPECT_FALSE(c.owns(2));
}

TEST(AppDrivingControls, WheelTurnsWithTheFingerAndSpringsBack) {
    using P = DrivingControls::Part;
    DrivingControls c;
    c.layout(2, kW, kH, 1);
    const Vec2 m = centre_of(c, P::Wheel);
    const float r = 100;
    // Grip the top of the wheel and move clockwise a quarter turn, to its right side.
    ASSERT_TRUE(c.press(1, m + Vec2{0, r}));
    c.move(1, m + Vec2{r * 0.7071f, r * 0.7071f});
    c.move(1, m + Vec2{r, 0});
    EXPECT_NEAR(c.wheel_angle(), 90, 0.01f);
    EXPECT_NEAR(c.input().steer, 90 / DrivingControls::kWheelLock, 1e-4f);
    // On round past the lock: the wheel stops there.
    c.move(1, m + Vec2{0, -r});
    c.move(1, m + Vec2{-r, 0});
    EXPECT_FLOAT_EQ(c.wheel_angle(), DrivingControls::kWheelLock);
    EXPECT_FLOAT_EQ(c.input().steer, 1);
    c.release(1);
    EXPECT_FLOAT_EQ(c.input().steer, 0);
    // Anticlockwise steers left; the pedals drive.
    c.press(1, m + Vec2{0, r});
    c.move(1, m + Vec2{-r, 0});
    EXPECT_NEAR(c.input().steer, -90 / DrivingControls::kWheelLock, 1e-4f);
    c.press(2, centre_of(c, P::Gas));
    EXPECT_FLOAT_EQ(c.input().throttle, 1);
    c.release(2);
    c.press(2, centre_of(c, P::Brake));
    EXPECT_FLOAT_EQ(c.input().throttle, -1);
}

// The wheel's fit: a turn inside the dead zone asks nothing and steering starts from zero past
// it; the sensitivity scales the ask (and the arrows') up to full lock; size scales the controls.
TEST(AppDrivingControls, DeadZoneSensitivityAndSizeShapeTheSteering) {
    using P = DrivingControls::Part;
    const float lock = DrivingControls::kWheelLock;
    const struct {
        float sensitivity, dead_zone, turn, steer;
    } cases[] = {
        {1, 0.25f, 0.2f * lock, 0},       // inside the dead zone
        {1, 0.25f, 0.625f * lock, 0.5f},  // half way from its edge to the lock
        {2, 0, 0.25f * lock, 0.5f},       // twice as sharp
        {2, 0, 0.75f * lock, 1},          // and never past full steering
        {0.5f, 0, lock, 0.5f},            // gentle
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.sensitivity << " " << k.dead_zone << " " << k.turn);
        DrivingControls c;
        c.layout(2, kW, kH, 1, {1, false, k.sensitivity, k.dead_zone});
        const Vec2 m = centre_of(c, P::Wheel);
        const float r = 100, a = 1.5707963f - k.turn / 180 * 3.1415926f;  // from the top, clockwise
        ASSERT_TRUE(c.press(1, m + Vec2{0, r}));
        // In small steps, as a finger moves.
        for (int i = 1; i <= 20; ++i) {
            const float t = 1.5707963f + (a - 1.5707963f) * static_cast<float>(i) / 20;
            c.move(1, m + Vec2{r * std::cos(t), r * std::sin(t)});
        }
        EXPECT_NEAR(c.input().steer, k.steer, 1e-3f);
    }
    DrivingControls arrows;
    arrows.layout(0, kW, kH, 1, {1, false, 0.5f, 0});
    arrows.press(1, centre_of(arrows, P::Left));
    EXPECT_FLOAT_EQ(arrows.input().steer, -0.5f);
    // Sizes: the small step is smaller than the medium one, the large one larger.
    float widths[3];
    const float sizes[3] = {0.8f, 1, 1.2f};
    for (int i = 0; i < 3; ++i) {
        DrivingControls c;
        c.layout(2, kW, kH, 1, {sizes[i], false, 1, 0});
        widths[i] = c.shapes()[0].rect.size().x;
    }
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
}

TEST(AppDrivingControls, ACornerOfTheWheelsBoxIsNotTheWheel) {
    DrivingControls c;
    c.layout(2, kW, kH, 1);
    for (const auto& s : c.shapes()) {
        if (s.part == DrivingControls::Part::Wheel) {
            EXPECT_FALSE(c.press(1, s.rect.max - Vec2{2, 2}));
            EXPECT_TRUE(c.press(1, s.rect.center() + Vec2{0, 50}));
        }
    }
}

TEST(AppDrivingControls, NewLayoutLetsGoOfEveryFinger) {
    DrivingControls c;
    c.layout(0, kW, kH, 1);
    c.press(1, centre_of(c, DrivingControls::Part::Forward));
    c.layout(0, kW, kH, 1);  // unchanged: still held
    EXPECT_FLOAT_EQ(c.input().throttle, 1);
    c.layout(2, kW, kH, 1);
    EXPECT_FALSE(c.owns(1));
    EXPECT_FLOAT_EQ(c.input().throttle, 0);
}

}  // namespace
