// The on-screen driving controls: which fingers they take and what they ask of the vehicle.
#include "app/driving_controls.h"

#include <gtest/gtest.h>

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
