/*
 * Gives game code its handle on a body's motion, its carried weight and its collider boxes.
 * Velocity calls pass through to the Bullet body that the physics world owns, and do nothing or
 * read zero while the body is kinematic. Loads register their weight on the nearest body when
 * enabled and withdraw it when disabled.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"

namespace platform {

void Rigidbody::describe(ComponentTypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("friction", &Rigidbody::friction)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("is_kinematic", &Rigidbody::is_kinematic)
        .field("freeze_rotation", &Rigidbody::freeze_rotation)
        .field("use_gravity", &Rigidbody::use_gravity);
}

void Rigidbody::set_kinematic(bool k) {
    is_kinematic = k;
    // The velocities go at once, whatever the flag becomes: a body let go starts at rest.
    if (native_ && Engine::has_current()) {
        // The qualifier is needed: inside the class the plain name finds the one-argument member.
        platform::set_kinematic(Engine::current().physics(), *native_, k);
        native_->body->setLinearVelocity(btVector3(0, 0, 0));
        native_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

Vec3 Rigidbody::velocity() const {
    if (!native_ || is_kinematic) return {0, 0, 0};
    return from_bt(native_->body->getLinearVelocity());
}

void Rigidbody::set_velocity(Vec3 v) {
    if (is_kinematic || !has_owner() || !Engine::has_current()) return;
    PhysicsBody* pb = physics_body(Engine::current().physics(), *this);
    if (!pb) return;
    pb->body->setLinearVelocity(to_bt(v));
    // Bullet does not integrate a sleeping body, so a new velocity alone would not move it.
    pb->body->activate(true);
}

Vec3 Rigidbody::angular_velocity() const {
    if (!native_ || is_kinematic) return {0, 0, 0};
    return from_bt(native_->body->getAngularVelocity());
}

void Rigidbody::set_yaw_rate(float r) {
    if (is_kinematic || freeze_rotation || !has_owner() || !Engine::has_current()) return;
    PhysicsBody* pb = physics_body(Engine::current().physics(), *this);
    if (!pb) return;
    // Only the Y part is replaced, so any tumble about X and Z carries on. The rate comes in
    // degrees: 90 is stored as about 1.571 rad/s.
    btVector3 w = pb->body->getAngularVelocity();
    w.setY(glm::radians(r));
    pb->body->setAngularVelocity(w);
    pb->body->activate(true);
}

bool Rigidbody::parts_moving() const { return native_ && native_->parts_moved; }

void Rigidbody::add_carried_mass(float kg) { carried_ = std::max(0.0f, carried_ + kg); }
// Clamped at zero: taking 300 from a carried 250 leaves 0, not -50, which would make the body
// lighter than its own mass.
void Rigidbody::remove_carried_mass(float kg) { carried_ = std::max(0.0f, carried_ - kg); }

void CarriedLoad::describe(ComponentTypeBuilder<CarriedLoad>& t) {
    t.field("mass", &CarriedLoad::mass);
}

void CarriedLoad::on_enable() {
    Rigidbody* body = nullptr;
    for (const GameObject* o = &game_object(); o && !body; o = o->parent())
        body = o->find_component<Rigidbody>();
    if (!body) return;
    carrier_ = body->self<Rigidbody>();
    // Remembers what was added, so an edit of `mass` while held cannot unbalance the sum: 200
    // added is 200 removed, even if `mass` is 500 by then.
    added_ = mass;
    carrier_->add_carried_mass(added_);
}

void CarriedLoad::on_disable() {
    carrier_->remove_carried_mass(added_);
    added_ = 0;
    carrier_ = {};
}

void Rigidbody::on_destroy() {
    // The world lists bodies by raw pointer, so this one must leave before its memory goes.
    if (Engine::has_current()) Engine::current().physics().remove(this);
}

void BoxCollider::describe(ComponentTypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size)
        .field("is_trigger", &BoxCollider::is_trigger)
        .field("senses", &BoxCollider::senses);
}

bool BoxCollider::senses_box(const BoxCollider& box) const {
    // The match is exact and looks at the box's own object, not at its parents.
    return senses.empty() || box.game_object().name() == senses;
}

void BoxCollider::on_destroy() {
    if (Engine::has_current()) Engine::current().physics().remove(this);
}

Vec3 BoxCollider::world_center() const { return game_object().transform().transform_point(center); }

}  // namespace platform
