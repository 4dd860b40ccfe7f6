#pragma once
// The vehicle package's on-screen driving controls for touch screens: four arrow buttons
// (scheme 0) or a steering wheel with two pedals (scheme 2), in the bottom corners of the
// screen, steering on the left unless the player is left-handed. They come in three sizes,
// and the wheel has a sensitivity and a dead zone around its centre. A finger that lands on a
// control belongs to it until it lifts and never reaches the game's own UI.
#include <map>
#include <vector>

#include "platform/core/math.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"

namespace app {

// The player's fit of the controls.
struct ControlsFit {
    float size = 1;  // times the medium size
    bool left_handed = false;
    float sensitivity = 1;  // steering asked per turn of the wheel (or per arrow)
    float dead_zone = 0;    // of the wheel's full lock, read as centred
    bool operator==(const ControlsFit&) const = default;
};

class DrivingControls {
public:
    enum class Part { Left, Right, Forward, Reverse, Wheel, Gas, Brake };
    struct Shape {
        Part part;
        platform::Rect rect;  // screen pixels, origin bottom left
        bool held = false;
    };
    static constexpr float kWheelLock = 120;  // degrees of wheel turn for full steering
    using Fit = ControlsFit;

    // Lays the controls out on a screen of width x height pixels; scale is canvas units to
    // pixels. No control is smaller than least_px in either direction (a thumb's size on a
    // touch screen), whatever size the player chose. A change of scheme, size or fit lets go
    // of every finger.
    void layout(int scheme, float width, float height, float scale, const Fit& fit = {},
                float least_px = 0);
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
    Fit fit_;
    float width_ = 0, height_ = 0, scale_ = 0, least_ = 0;
    std::vector<Shape> shapes_;
    std::map<int, Hold> fingers_;
    float wheel_angle_ = 0;
};

// The fit the player chose in the settings panel.
DrivingControls::Fit controls_fit(const platform::Prefs& p);

}  // namespace app
