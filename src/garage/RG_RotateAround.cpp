/*
 * Turns drags into two angles, x and y, and places the object on a sphere of radius distance round
 * the target, facing it. on_gui only tracks presses and decides whether isDrag is set; late_update
 * reads that flag, changes the angles from pointer movement or idle rotation, clamps the tilt and
 * calls apply_pose. After a longer release, StartCounting repeats on a timer to clear the flag.
 */
#include "garage/RG_RotateAround.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

namespace {
constexpr float kTouchFactor = 0.008f;
constexpr float kMouseFactor = 0.02f;
constexpr float kTapPixels = 5;
constexpr float kCountPeriod = 0.02f;
constexpr float kDragEndDelay = 0.01f;

bool two_fingers() { return input().is_mobile_platform() && input().touch_count() >= 2; }
}  // namespace

bool RG_RotateAround::isDrag = false;
bool RG_RotateAround::isMousePressed = false;

void RG_RotateAround::describe(ComponentTypeBuilder<RG_RotateAround>& t) {
    // The handler name must match the string that on_gui passes to invoke_repeating and
    // cancel_invoke.
    t.field("target", &RG_RotateAround::target)
        .field("distance", &RG_RotateAround::distance)
        .field("xSpeed", &RG_RotateAround::xSpeed)
        .field("ySpeed", &RG_RotateAround::ySpeed)
        .field("yMinLimit", &RG_RotateAround::yMinLimit)
        .field("yMaxLimit", &RG_RotateAround::yMaxLimit)
        .field("rotationSpeed", &RG_RotateAround::rotationSpeed)
        .handler("StartCounting", &RG_RotateAround::StartCounting)
        .static_field("isDrag", &RG_RotateAround::isDrag)
        .static_field("isMousePressed", &RG_RotateAround::isMousePressed);
}

// Folds at most one full turn before clamping: with limits -20 and 80, 370 becomes 10 and stays
// 10, while 200 becomes 80. min must not exceed max, as std::clamp requires.
float RG_RotateAround::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

void RG_RotateAround::StartCounting() {
    // The repeat isn't stopped here; the next Drag event cancels it and zeroes counter.
    counter += time().delta_time();
    if (counter > kDragEndDelay) isDrag = false;
}

Vec3 RG_RotateAround::pointer_position() {
    const Vec2 p =
        input().is_mobile_platform() ? input().touch(0).position : input().mouse_position();
    return {p.x, p.y, 0};
}

void RG_RotateAround::apply_pose() {
    // Pitch y about x, then yaw x about up, no roll.
    rotation = euler(y, x, 0);
    // Needs the new rotation: at x = y = 0 and distance 10 the camera sits 10 behind the target on
    // z.
    position = rotation * Vec3(0, 0, -distance) + target.position();
    object().set_rotation(rotation);
    object().set_position(position);
}

void RG_RotateAround::start() {
    // The flag is static, so a drag left over from an earlier instance would otherwise carry on
    // here.
    isDrag = false;
    const Vec3 angles = object().euler_angles();
    // The axes cross over: x holds the angle about the y axis, and y the one about the x axis.
    x = angles.y;
    y = angles.x;
    // Physics must not turn the camera.
    get<Rigidbody>()->set_freeze_rotation(true);
    if (target) apply_pose();
}

void RG_RotateAround::update() {
    if (two_fingers()) isDrag = false;
}

void RG_RotateAround::late_update() {
    if (!target) return;  // no target: the camera keeps the pose the scene gave it
    if (isDrag) {
        if (input().is_mobile_platform()) {
            // With no touch the touch at rest moves nothing.
            const Vec2 d = input().touch(0).delta;
            // At xSpeed 250, 10 pixels turn the camera 10 * 250 * 0.008 = 20 degrees.
            x += d.x * xSpeed * kTouchFactor;
            y -= d.y * ySpeed * kTouchFactor;
        } else {
            x += input().axis("Mouse X") * xSpeed * kMouseFactor;
            y -= input().axis("Mouse Y") * ySpeed * kMouseFactor;
        }
    } else {
        // Scaled by frame time, so rotationSpeed 1 and xSpeed 250 give 5 degrees a second at any
        // frame rate.
        x += rotationSpeed * xSpeed * kMouseFactor * time().delta_time();
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    apply_pose();
}

void RG_RotateAround::on_gui(const PointerEvent& e) {
    if (two_fingers()) isDrag = false;
    switch (e.kind) {
        case PointerEvent::Kind::Press:
            mouseDownPosition = pointer_position();
            isMousePressed = true;
            break;
        case PointerEvent::Kind::Drag:
            // A countdown from the previous release would otherwise end this new drag.
            cancel_invoke("StartCounting");
            counter = 0;
            isDrag = true;
            break;
        case PointerEvent::Kind::Release:
            isMousePressed = false;
            mouseUpPosition = pointer_position();
            xMouseMoved = std::abs(mouseUpPosition.x - mouseDownPosition.x);
            yMouseMoved = std::abs(mouseUpPosition.y - mouseDownPosition.y);
            // Moves of 200 across and 3 down end the drag at once; 200 and 30 start the countdown.
            if (xMouseMoved < kTapPixels || yMouseMoved < kTapPixels)
                isDrag = false;
            else
                // The drag runs on for a moment after a long release.
                invoke_repeating("StartCounting", kCountPeriod, kCountPeriod);
            break;
    }
}

}  // namespace game
