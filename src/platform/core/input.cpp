/*
 * Collects pointer calls into the state of one frame: touches on a mobile platform, mouse position
 * and movement elsewhere, and a list of events for both. begin_frame must run before the frame's
 * pointer calls, since it drops the previous events and movement. The list of held pointers
 * outlives the frame and decides whether a move or a release becomes an event.
 */
#include "platform/core/input.h"

#include <algorithm>
#include <string>

namespace platform {

const Touch& Input::touch(int i) const {
    static const Touch none{};
    if (i < 0 || i >= touch_count()) return none;
    return touches_[static_cast<size_t>(i)];
}

float Input::axis(std::string_view name) const {
    // A movement of 30 pixels to the right reads as 3.
    if (name == "Mouse X") return mouse_delta_.x * 0.1f;
    if (name == "Mouse Y") return mouse_delta_.y * 0.1f;
    return 0;
}

Touch* Input::find(int finger) {
    for (auto& t : touches_)
        if (t.finger_id == finger) return &t;
    return nullptr;
}

void Input::begin_frame() {
    events_.clear();
    // An ended touch stays visible until the next frame begins. It must go before the loop below,
    // which would otherwise turn it into a stationary one.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
    for (auto& t : touches_) {
        t.delta = {0, 0};
        t.phase = Touch::Phase::Stationary;
    }
    mouse_delta_ = {0, 0};
}

bool Input::pointer_held(int finger) const {
    return std::find(held_.begin(), held_.end(), finger) != held_.end();
}

void Input::pointer_down(int finger, Vec2 pos) {
    if (on_feed) on_feed(PointerEvent::Kind::Press, finger, pos);
    if (!pointer_held(finger)) held_.push_back(finger);
    if (mobile_) {
        // A finger that lifts and presses again within one frame still has its ended record, which
        // is reused so that each id has one touch.
        if (Touch* t = find(finger)) {
            t->position = pos;
            t->phase = Touch::Phase::Began;
        } else {
            touches_.push_back({finger, pos, {0, 0}, Touch::Phase::Began});
        }
    } else if (finger == 0) {
        mouse_delta_ += pos - mouse_;
        mouse_ = pos;
    }
    events_.push_back({PointerEvent::Kind::Press, finger, pos, {0, 0}});
}

void Input::pointer_move(int finger, Vec2 pos) {
    if (on_feed) on_feed(PointerEvent::Kind::Drag, finger, pos);
    Vec2 delta{0, 0};
    if (mobile_) {
        if (Touch* t = find(finger)) {
            delta = pos - t->position;
            // Several moves can arrive in one frame: after 3 and then 4 pixels the touch holds 7,
            // while each event carries its own part.
            t->delta += delta;
            t->position = pos;
            t->phase = Touch::Phase::Moved;
        }
    } else if (finger == 0) {
        delta = pos - mouse_;
        mouse_delta_ += delta;
        mouse_ = pos;
    }
    // A move without a press still updates the mouse, but it is no drag.
    if (pointer_held(finger)) events_.push_back({PointerEvent::Kind::Drag, finger, pos, delta});
}

void Input::pointer_up(int finger, Vec2 pos) {
    if (on_feed) on_feed(PointerEvent::Kind::Release, finger, pos);
    if (!pointer_held(finger)) return;
    std::erase(held_, finger);
    if (mobile_) {
        if (Touch* t = find(finger)) {
            t->delta += pos - t->position;
            t->position = pos;
            t->phase = Touch::Phase::Ended;
        }
    } else if (finger == 0) {
        mouse_delta_ += pos - mouse_;
        mouse_ = pos;
    }
    events_.push_back({PointerEvent::Kind::Release, finger, pos, {0, 0}});
}

}  // namespace platform
