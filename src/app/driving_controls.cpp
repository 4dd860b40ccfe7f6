#include "app/driving_controls.h"

#include <algorithm>
#include <cmath>

namespace app {

using platform::Rect;
using platform::Vec2;

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kMargin = 24;  // canvas units from the screen edges
constexpr float kArrow = 120;
constexpr float kWheel = 240;
constexpr float kPedalW = 100;

Rect at(float x, float y, float w, float h) { return {{x, y}, {x + w, y + h}}; }

float wrap_pi(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}
}  // namespace

void DrivingControls::layout(int scheme, float width, float height, float scale) {
    if (scheme == scheme_ && width == width_ && height == height_ && scale == scale_) return;
    reset();
    scheme_ = scheme;
    width_ = width;
    height_ = height;
    scale_ = scale;
    shapes_.clear();
    const float m = kMargin * scale;
    if (scheme == 2) {
        const float d = kWheel * scale, pw = kPedalW * scale;
        shapes_.push_back({Part::Wheel, at(m, m, d, d)});
        shapes_.push_back({Part::Gas, at(width - m - pw, m, pw, 180 * scale)});
        shapes_.push_back({Part::Brake, at(width - 2 * (m + pw), m, pw, 140 * scale)});
    } else {
        const float a = kArrow * scale;
        shapes_.push_back({Part::Left, at(m, m, a, a)});
        shapes_.push_back({Part::Right, at(2 * m + a, m, a, a)});
        shapes_.push_back({Part::Reverse, at(width - m - a, m, a, a)});
        shapes_.push_back({Part::Forward, at(width - m - a, 2 * m + a, a, a)});
    }
}

const DrivingControls::Shape* DrivingControls::shape_at(Vec2 p) const {
    for (const Shape& s : shapes_) {
        if (!s.rect.contains(p)) continue;
        if (s.part == Part::Wheel) {
            const Vec2 d = p - s.rect.center();
            const float r = s.rect.size().x * 0.5f;
            if (glm::dot(d, d) > r * r) continue;
        }
        return &s;
    }
    return nullptr;
}

void DrivingControls::refresh_held() {
    for (Shape& s : shapes_) {
        s.held = false;
        for (auto& [f, h] : fingers_)
            if (h.part == s.part) s.held = true;
    }
}

bool DrivingControls::press(int finger, Vec2 p) {
    const Shape* s = shape_at(p);
    if (!s) return false;
    Hold h{s->part};
    if (s->part == Part::Wheel) {
        const Vec2 d = p - s->rect.center();
        h.last_angle = std::atan2(d.y, d.x);
    }
    fingers_[finger] = h;
    refresh_held();
    return true;
}

bool DrivingControls::move(int finger, Vec2 p) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return false;
    Hold& h = it->second;
    if (h.part != Part::Wheel) return true;
    for (const Shape& s : shapes_)
        if (s.part == Part::Wheel) {
            const Vec2 d = p - s.rect.center();
            if (glm::dot(d, d) < 1) return true;  // no direction at the very centre
            const float a = std::atan2(d.y, d.x);
            // Screen angles grow anticlockwise; the wheel turns right when the finger goes
            // clockwise. Summing small steps lets the turn pass the half circle cleanly.
            wheel_angle_ -= wrap_pi(a - h.last_angle) * 180 / kPi;
            wheel_angle_ = std::clamp(wheel_angle_, -kWheelLock, kWheelLock);
            h.last_angle = a;
        }
    return true;
}

bool DrivingControls::release(int finger) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return false;
    if (it->second.part == Part::Wheel) wheel_angle_ = 0;  // the wheel springs back
    fingers_.erase(it);
    refresh_held();
    return true;
}

void DrivingControls::reset() {
    fingers_.clear();
    wheel_angle_ = 0;
    for (Shape& s : shapes_) s.held = false;
}

platform::VehicleInput DrivingControls::input() const {
    platform::VehicleInput in;
    auto held = [&](Part p) {
        for (auto& [f, h] : fingers_)
            if (h.part == p) return 1.0f;
        return 0.0f;
    };
    // The brake pedal slows the vehicle and then backs it up, like the reverse arrow.
    in.throttle = held(Part::Forward) + held(Part::Gas) - held(Part::Reverse) - held(Part::Brake);
    in.steer = held(Part::Right) - held(Part::Left) + wheel_angle_ / kWheelLock;
    in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);
    return in;
}

}  // namespace app
