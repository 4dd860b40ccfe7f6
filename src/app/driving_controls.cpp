/*
 * Places the touch controls, tracks which finger holds which part, and turns the holds into
 * throttle and steering. layout must run first, since press tests against the shapes it builds.
 * press ties a finger to a part, move and release follow that finger wherever it goes, and input
 * reads the finger map and the wheel angle. The held flags on the shapes only mirror the finger
 * map and are renewed when it changes.
 */
#include "app/driving_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/drive_input.h"
#include "platform/prefs/prefs.h"
#include "state/settings.h"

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

void DrivingControls::layout(int scheme, float width, float height, float scale, const Fit& fit,
                             float least_px) {
    // An unchanged layout returns before reset, so calling this again with the same values keeps
    // the fingers' holds.
    if (scheme == scheme_ && width == width_ && height == height_ && scale == scale_ &&
        fit == fit_ && least_px == least_)
        return;
    reset();
    scheme_ = scheme;
    fit_ = fit;
    width_ = width;
    height_ = height;
    scale_ = scale;
    least_ = least_px;
    shapes_.clear();
    // Margins follow the screen scale alone, not the player's size or the least_px floor.
    const float m = kMargin * scale;
    // The narrowest part sets the floor: the pedals for the wheel, an arrow otherwise.
    const float k = std::max(scale * fit.size, least_px / (scheme == 2 ? kPedalW : kArrow));
    if (scheme == 2) {
        // With scale 1, size 1 and least_px 150, k is 150 / 100 = 1.5: pedals 150 pixels wide and
        // a wheel of 360.
        const float d = kWheel * k, pw = kPedalW * k;
        shapes_.push_back({Part::Wheel, at(m, m, d, d)});
        shapes_.push_back({Part::Gas, at(width - m - pw, m, pw, 180 * k)});
        shapes_.push_back({Part::Brake, at(width - 2 * (m + pw), m, pw, 140 * k)});
    } else {
        const float a = kArrow * k;
        shapes_.push_back({Part::Left, at(m, m, a, a)});
        shapes_.push_back({Part::Right, at(2 * m + a, m, a, a)});
        shapes_.push_back({Part::Reverse, at(width - m - a, m, a, a)});
        shapes_.push_back({Part::Forward, at(width - m - a, 2 * m + a, a, a)});
    }
    if (!fit.left_handed) return;
    // Mirroring maps x to width - x, so the old max gives the new min and each rect stays the
    // right way round.
    for (Shape& sh : shapes_)
        sh.rect = {{width - sh.rect.max.x, sh.rect.min.y}, {width - sh.rect.min.x, sh.rect.max.y}};
    // Only the sides swap: the left arrow still lies left of the right one.
    if (scheme != 2) std::swap(shapes_[0].rect, shapes_[1].rect);
}

DrivingControls::Fit controls_fit(const platform::Prefs& p) {
    const game::Settings s = game::Settings::load(p);
    // Filled by position, so the order must match the fields of ControlsFit.
    return {s.control_scale(), s.left_handed, s.steer_sensitivity, s.wheel_dead_zone};
}

const DrivingControls::Shape* DrivingControls::shape_at(Vec2 p) const {
    for (const Shape& s : shapes_) {
        if (!s.rect.contains(p)) continue;
        // The wheel takes touches only inside its circle; the corners of its square are passed
        // over.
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
        // Only the starting angle is noted. The wheel turns by later movement, so it doesn't jump
        // to where it was grabbed.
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
            // A finger going from 3.1 to -3.1 radians makes a raw step of -6.2, which wraps to
            // about 0.083: some 4.8 degrees to the left.
            const float a = std::atan2(d.y, d.x);
            // Screen angles grow anticlockwise; the wheel turns right when the finger goes
            // clockwise. Summing small steps lets the turn pass the half circle cleanly.
            wheel_angle_ -= glm::degrees(wrap_pi(a - h.last_angle));
            wheel_angle_ = std::clamp(wheel_angle_, -kWheelLock, kWheelLock);
            // Updated even when the wheel is at its lock, so turning back takes effect at once.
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

// A finger still on the screen is no longer owned after this; its move and release return false
// until it presses a control again.
void DrivingControls::reset() {
    fingers_.clear();
    wheel_angle_ = 0;
    for (Shape& s : shapes_) s.held = false;
}

platform::VehicleInput DrivingControls::input() const {
    platform::VehicleInput in;
    auto held = [&](Part p) {
        // Several fingers on one part count as one.
        for (auto& [f, h] : fingers_)
            if (h.part == p) return 1.0f;
        return 0.0f;
    };
    // The brake pedal slows the vehicle and then backs it up, like the reverse arrow.
    in.throttle = held(Part::Forward) + held(Part::Gas) - held(Part::Reverse) - held(Part::Brake);
    float wheel = wheel_angle_ / kWheelLock;
    // At 60 degrees the wheel reads 0.5; a dead zone of 0.2 makes that 0.3 / 0.8 = 0.375, and a
    // sensitivity of 2 then asks for 0.75. The 0.9 cap keeps the divisor in dead_zone above zero.
    wheel = dead_zone(wheel, std::clamp(fit_.dead_zone, 0.0f, 0.9f));
    in.steer = (held(Part::Right) - held(Part::Left) + wheel) * fit_.sensitivity;
    in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);
    return in;
}

}  // namespace app
