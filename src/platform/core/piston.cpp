#include "platform/core/piston.h"

#include "platform/core/registry.h"

namespace platform {

void Piston::describe(ComponentTypeBuilder<Piston>& t) {
    t.field("barrel", &Piston::barrel).field("rod", &Piston::rod);
}

namespace {

// Turns `part` about its own position so that its z axis points along `dir` (a unit vector).
void point_along(const ObjectRef& part, Vec3 dir) {
    const Quat now = part.rotation();
    const Vec3 axis = now * Vec3{0, 0, 1};
    const float c = glm::dot(axis, dir);
    if (c > 1 - 1e-7f) return;
    Quat turn;
    if (c < -1 + 1e-6f) {
        // Pointing the other way: half a turn about the part's own x axis.
        turn = glm::angleAxis(glm::pi<float>(), now * Vec3{1, 0, 0});
    } else {
        // The least turn from one to the other, as a quaternion straight from the two.
        const Vec3 v = glm::cross(axis, dir);
        turn = glm::normalize(Quat{1 + c, v.x, v.y, v.z});
    }
    part.set_rotation(glm::normalize(turn * now));
}

}  // namespace

void Piston::align() {
    if (!barrel || !rod) return;
    const Vec3 from = barrel.position();
    const Vec3 span = rod.position() - from;
    const float length = glm::length(span);
    // Pins on top of each other give no line to follow: keep the last one.
    if (length < 1e-5f) return;
    const Vec3 dir = span / length;
    point_along(barrel, dir);
    point_along(rod, dir);
}

}  // namespace platform
