#pragma once
// The vehicle package's on-screen driving controls for touch screens: four arrow buttons
// (scheme 0) or a steering wheel with two pedals (scheme 2), in the bottom corners of the
// screen. A finger that lands on a control belongs to it until it lifts and never reaches the
// game's own UI.
#include <map>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"

namespace app {

class DrivingControls {
public:
    enum class Part { Left, Right, Forward, Reverse, Wheel, Gas, Brake };
    struct Shape {
        Part part;
        platform::Rect rect;  // screen pixels, origin bottom left
        bool held = false;
    };
    static constexpr float kWheelLock = 120;  // degrees of wheel turn for full steering

    // Lays the controls out on a screen of width x height pixels; scale is canvas units to
    // pixels. A change of scheme or size lets go of every finger.
    void layout(int scheme, float width, float height, float scale);
    // True when the finger is taken by a control.
    bool press(int finger, platform::Vec2 p);
    bool move(int finger, platform::Vec2 p);
    bool release(int finger);
    bool owns(int finger) const { return fingers_.count(finger) > 0; }
    void reset();

    platform::VehicleInput input() const;
    const std::vector<Shape>& shapes() const { return shapes_; }
    int scheme() const { return scheme_; }
    // The wheel's turn in degrees, positive to the right (clockwise).
    float wheel_angle() const { return wheel_angle_; }

private:
    struct Hold {
        Part part;
        float last_angle = 0;  // radians, for the wheel
    };
    const Shape* shape_at(platform::Vec2 p) const;
    void refresh_held();

    int scheme_ = -1;
    float width_ = 0, height_ = 0, scale_ = 0;
    std::vector<Shape> shapes_;
    std::map<int, Hold> fingers_;
    float wheel_angle_ = 0;
};

}  // namespace app
