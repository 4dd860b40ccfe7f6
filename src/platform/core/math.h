#pragma once
// Vector and rotation helpers shared by the whole engine layer.
// Axes: x right, y up, z forward (left-handed). Euler(x, y, z) turns z first, then x,
// then y, about the world axes: q = q_y * q_x * q_z.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    // 8-bit channels, each c becoming c / 255 of full intensity.
    static Color rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
};

// Rotation from Euler angles in degrees, z first, then x, then y.
Quat euler(float x_deg, float y_deg, float z_deg);
inline Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
// The inverse of euler(): each angle in [0, 360).
Vec3 euler_angles_of(const Quat& q);
// Wraps an angle in degrees into [0, 360).
float wrap_degrees(float a);
// The shortest text that reads back as the same float, written into `buf`.
std::string_view shortest_text(float value, char (&buf)[32]);

}  // namespace platform
