/*
 * Moves the options between a Settings value and the prefs store, checking ranges in both
 * directions. Loading swaps an out-of-range entry for its default, while saving pulls an
 * out-of-range number to the nearest limit.
 */
#include "state/settings.h"

#include <algorithm>
#include <cmath>

#include "platform/prefs/prefs.h"
#include "state/keys.h"

namespace game {

namespace {
// Both limits are valid values. A stored control size of 7 reads as the default 1, not as the
// nearest size, 2.
int int_in(const platform::Prefs& p, const char* key, int lo, int hi, int fallback) {
    if (!p.has(key)) return fallback;
    const int v = p.get_int(key);
    return v < lo || v > hi ? fallback : v;
}
float float_in(const platform::Prefs& p, const char* key, float lo, float hi, float fallback) {
    if (!p.has(key)) return fallback;
    const float v = p.get_float(key);
    // NaN compares false with both limits, so without the isfinite test it would pass as in range.
    return !std::isfinite(v) || v < lo || v > hi ? fallback : v;
}
}  // namespace

Settings Settings::load(const platform::Prefs& p) {
    Settings s;
    s.control_size = int_in(p, keys::opt_control_size, 0, kSizes - 1, s.control_size);
    s.left_handed = int_in(p, keys::opt_left_handed, 0, 1, 0) == 1;
    s.steer_sensitivity = float_in(p, keys::opt_steer_sensitivity, kMinSensitivity, kMaxSensitivity,
                                   s.steer_sensitivity);
    s.wheel_dead_zone = float_in(p, keys::opt_wheel_dead_zone, 0, kMaxDeadZone, s.wheel_dead_zone);
    s.camera = int_in(p, keys::opt_camera, 0, 2, s.camera);
    // The fallback is 1, so an absent entry or a stray 2 leaves the ghost on.
    s.ghost = int_in(p, keys::opt_ghost, 0, 1, 1) == 1;
    return s;
}

void Settings::save(platform::Prefs& p) const {
    p.set_int(keys::opt_control_size, std::clamp(control_size, 0, kSizes - 1));
    p.set_int(keys::opt_left_handed, left_handed ? 1 : 0);
    p.set_float(keys::opt_steer_sensitivity,
                std::clamp(steer_sensitivity, kMinSensitivity, kMaxSensitivity));
    p.set_float(keys::opt_wheel_dead_zone, std::clamp(wheel_dead_zone, 0.0f, kMaxDeadZone));
    p.set_int(keys::opt_camera, std::clamp(camera, 0, 2));
    p.set_int(keys::opt_ghost, ghost ? 1 : 0);
}

float Settings::control_scale() const {
    static constexpr float scales[kSizes] = {0.8f, 1.0f, 1.2f};
    // The member is public and may hold anything, so the index is clamped again: 5 gives 1.2.
    return scales[std::clamp(control_size, 0, kSizes - 1)];
}

}  // namespace game
