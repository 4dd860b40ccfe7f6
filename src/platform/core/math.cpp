#include "platform/core/math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Quat about_axis(float deg, Vec3 axis) {
    const float h = glm::radians(deg) * 0.5f;
    const float s = std::sin(h);
    return Quat(std::cos(h), axis.x * s, axis.y * s, axis.z * s);
}
}  // namespace

Quat euler(float x_deg, float y_deg, float z_deg) {
    return about_axis(y_deg, {0, 1, 0}) * about_axis(x_deg, {1, 0, 0}) *
           about_axis(z_deg, {0, 0, 1});
}

float wrap_degrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 euler_angles_of(const Quat& q) {
    // For R = Ry * Rx * Rz: m12 = -sin x, m02 = sin y cos x, m22 = cos y cos x,
    // m10 = cos x sin z, m11 = cos x cos z (row, column).
    const glm::mat3 m = glm::mat3_cast(q);
    auto at = [&](int row, int col) { return m[col][row]; };
    const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: put the whole turn about the up axis.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0;
    }
    return {wrap_degrees(glm::degrees(x)), wrap_degrees(glm::degrees(y)),
            wrap_degrees(glm::degrees(z))};
}

std::string_view shortest_text(float value, char (&buf)[32]) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto done = std::to_chars(buf, buf + sizeof buf, value);
    return {buf, static_cast<std::size_t>(done.ptr - buf)};
#else
    // The browser's libc++ cannot write floats with to_chars: the fewest %g digits that read
    // back exactly say the same number (nine always do).
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    return {buf, static_cast<std::size_t>(std::max(0, n))};
#endif
}

}  // namespace platform
