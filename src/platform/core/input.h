#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace platform {

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended };
    int finger_id = 0;
    Vec2 position{0, 0};
    Vec2 delta{0, 0};  // movement this frame, pixels
    Phase phase = Phase::Began;
};

struct PointerEvent {
    enum class Kind { Press, Drag, Release };
    Kind kind = Kind::Press;
    int finger = 0;
    Vec2 position{0, 0};
    Vec2 delta{0, 0};
};

// Pointer input of the current frame. Screen positions are pixels, origin bottom left, y up.
// On a mobile platform every pointer is a touch; elsewhere pointer 0 is the mouse.
class Input {
public:
    int touch_count() const { return static_cast<int>(touches_.size()); }
    // An index out of range gives a touch at rest at the origin.
    const Touch& touch(int i) const;
    Vec2 mouse_position() const { return mouse_; }
    // "Mouse X" and "Mouse Y": this frame's mouse movement in pixels times 0.1.
    float axis(std::string_view name) const;
    bool is_mobile_platform() const { return mobile_; }
    void set_mobile_platform(bool m) { mobile_ = m; }

    const std::vector<PointerEvent>& events() const { return events_; }

    // Fed by the front end or a script, once per frame before the pointer phase.
    void begin_frame();
    void pointer_down(int finger, Vec2 pos);
    void pointer_move(int finger, Vec2 pos);
    void pointer_up(int finger, Vec2 pos);
    bool pointer_held(int finger) const;

    // Sees every pointer call as it is made, held or not (a recording of the run listens here).
    std::function<void(PointerEvent::Kind, int finger, Vec2 pos)> on_feed;

private:
    Touch* find(int finger);
    bool mobile_ = false;
    std::vector<Touch> touches_;
    std::vector<PointerEvent> events_;
    std::vector<int> held_;  // pointers down, for desktop mode too
    Vec2 mouse_{0, 0};
    Vec2 mouse_delta_{0, 0};
};

}  // namespace platform
