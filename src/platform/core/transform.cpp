#include "platform/core/transform.h"

namespace platform {

Vec3 Transform::position() const {
    if (!parent) return local_position;
    return parent->transform_point(local_position);
}

Quat Transform::rotation() const {
    if (!parent) return local_rotation;
    return glm::normalize(parent->rotation() * local_rotation);
}

Vec3 Transform::lossy_scale() const {
    if (!parent) return local_scale;
    return parent->lossy_scale() * local_scale;
}

Vec3 Transform::transform_point(Vec3 local) const {
    return position() + rotation() * (lossy_scale() * local);
}

void Transform::set_position(Vec3 p) {
    if (!parent) {
        local_position = p;
        return;
    }
    const Vec3 s = parent->lossy_scale();
    const Vec3 rel = glm::inverse(parent->rotation()) * (p - parent->position());
    local_position = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0,
                      s.z != 0 ? rel.z / s.z : 0};
}

void Transform::set_rotation(Quat q) {
    if (!parent) {
        local_rotation = glm::normalize(q);
        return;
    }
    local_rotation = glm::normalize(glm::inverse(parent->rotation()) * q);
}

}  // namespace platform
