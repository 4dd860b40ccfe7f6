// Touch and mouse input as the garage camera and the driving controls read it: one touch per
// finger with its phase and movement, the mouse axes on a desktop.
#include "platform/core/input.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Phase = Touch::Phase;

TEST(CoreInput, EachFingerIsOneTouchWithItsPhaseAndMovement) {
    Input in;
    in.set_mobile_platform(true);
    in.begin_frame();
    in.pointer_down(7, {100, 200});
    in.pointer_down(9, {500, 50});
    ASSERT_EQ(in.touch_count(), 2);
    EXPECT_EQ(in.touch(0).finger_id, 7);
    EXPECT_EQ(in.touch(0).phase, Phase::Began);
    EXPECT_EQ(in.touch(1).position, Vec2(500, 50));

    in.begin_frame();
    EXPECT_EQ(in.touch(0).phase, Phase::Stationary);
    in.pointer_move(7, {110, 190});
    in.pointer_move(7, {130, 190});
    EXPECT_EQ(in.touch(0).phase, Phase::Moved);
    EXPECT_EQ(in.touch(0).delta, Vec2(30, -10));
    EXPECT_EQ(in.touch(1).delta, Vec2(0, 0));

    in.begin_frame();
    EXPECT_EQ(in.touch(0).delta, Vec2(0, 0));
    in.pointer_up(9, {520, 50});
    EXPECT_EQ(in.touch(1).phase, Phase::Ended);
    EXPECT_EQ(in.touch_count(), 2);  // an ended touch is still seen in its last frame
    in.begin_frame();
    ASSERT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch(0).finger_id, 7);

    // Out of range: a touch at rest at the origin.
    for (int i : {-1, 1, 5}) {
        EXPECT_EQ(in.touch(i).position, Vec2(0, 0));
        EXPECT_EQ(in.touch(i).delta, Vec2(0, 0));
    }
    // On a phone the fingers do not move the mouse axes.
    EXPECT_EQ(in.axis("Mouse X"), 0);
}

TEST(CoreInput, OnADesktopPointerZeroIsTheMouseAndItsAxesAreATenthOfItsMovement) {
    Input in;
    in.begin_frame();
    in.pointer_down(0, {100, 100});
    in.begin_frame();
    in.pointer_move(0, {130, 80});
    EXPECT_EQ(in.touch_count(), 0);
    EXPECT_EQ(in.mouse_position(), Vec2(130, 80));
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -2.0f);
    EXPECT_EQ(in.axis("Horizontal"), 0);
    in.begin_frame();
    EXPECT_EQ(in.axis("Mouse X"), 0);
    EXPECT_EQ(in.events().size(), 0u);
}

}  // namespace
}  // namespace platform
