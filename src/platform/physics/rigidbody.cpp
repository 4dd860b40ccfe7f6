#include "platform/physics/rigidbody.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"

namespace platform {

void Rigidbody::describe(ComponentTypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("is_kinematic", &Rigidbody::is_kinematic)
        .field("freeze_rotation", &Rigidbody::freeze_rotation)
        .field("use_gravity", &Rigidbody::use_gravity);
}

void Rigidbody::set_kinematic(bool k) {
    is_kinematic = k;
    if (k) {
        velocity_ = {0, 0, 0};
        yaw_rate_ = 0;
    }
}

void Rigidbody::on_destroy() {
    if (Engine::has_current()) Engine::current().physics().remove(this);
}

void Rigidbody::fixed_update(float dt) {
    if (is_kinematic) return;
    ObjectRef o = object();
    if (glm::dot(velocity_, velocity_) > 0) o.set_position(o.position() + velocity_ * dt);
    if (!freeze_rotation && yaw_rate_ != 0)
        o.set_rotation(euler(0, yaw_rate_ * dt, 0) * o.rotation());
    velocity_ *= 1.0f / (1.0f + drag * dt);
    yaw_rate_ *= 1.0f / (1.0f + angular_drag * dt);
}

void BoxCollider::describe(ComponentTypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size)
        .field("is_trigger", &BoxCollider::is_trigger);
}

void BoxCollider::on_destroy() {
    if (Engine::has_current()) Engine::current().physics().remove(this);
}

Vec3 BoxCollider::world_center() const { return game_object().transform().transform_point(center); }

}  // namespace platform
