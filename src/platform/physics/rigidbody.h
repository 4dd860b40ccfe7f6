#pragma once

#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;
struct PhysicsBody;
struct StaticBox;

// A body that physics moves: a Bullet rigid body whose shape is made of the solid
// BoxColliders on its object and on the children that have no body of their own. Drag
// follows the usual game law: velocity scaled by 1 / (1 + drag * dt) each fixed step.
class Rigidbody : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Rigidbody>& t);

    float mass = 1;
    float drag = 0;
    float angular_drag = 0.05f;
    // How hard the body's own boxes grip what they rub against (the wheels of a vehicle grip
    // by their own law). A machine's body slides along a wall it scrapes with a low value.
    float friction = 0.8f;
    bool is_kinematic = false;
    bool freeze_rotation = false;
    bool use_gravity = true;

    // A load the body carries (a pallet on a fork, sand in a bucket) adds its mass while it is
    // held: the body grows heavier at its next physics step. `mass` stays the body's own.
    void add_carried_mass(float kg);
    void remove_carried_mass(float kg);
    float carried_mass() const { return carried_; }
    // What the body weighs now: its own mass and what it carries.
    float total_mass() const { return mass + carried_; }

    // Setting the flag freezes the body in place and zeroes its velocity; clearing it lets
    // the body move again.
    void set_kinematic(bool k);
    void set_drag(float d) { drag = d; }
    void set_freeze_rotation(bool f) { freeze_rotation = f; }
    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;  // radians per second, world axes
    // The turn about the world up axis, in degrees per second.
    void set_yaw_rate(float r);
    // Whether one of its moving parts (a box below its own object: a fork, an arm, a boom)
    // moved in the last physics step.
    bool parts_moving() const;

    void on_destroy() override;

private:
    friend class PhysicsWorld;
    friend struct PhysicsInternals;
    float carried_ = 0;
    uint32_t physics_order_ = 0;     // scene order, so that events of one step come in scene order
    PhysicsBody* native_ = nullptr;  // owned by the physics world
};

// A load that weighs on the body it rides on while it is shown: the nearest Rigidbody at or
// above its object carries `mass` more from the step its object is shown until it is hidden.
class CarriedLoad : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<CarriedLoad>& t);
    float mass = 0;
    void on_enable() override;
    void on_disable() override;

private:
    Ref<Rigidbody> carrier_;
    float added_ = 0;
};

class BoxCollider : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<BoxCollider>& t);

    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
    bool is_trigger = false;
    // A trigger volume with `senses` set is set off only by the boxes on objects of that name
    // (a loader's bucket, say), not by the rest of the body they belong to.
    std::string senses;

    // Whether this volume is set off by `box`.
    bool senses_box(const BoxCollider& box) const;
    void on_destroy() override;
    // World-space oriented box.
    Vec3 world_center() const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsInternals;
    Rigidbody* cached_body_ = nullptr;
    bool body_cached_ = false;
    uint32_t physics_order_ = 0;   // scene order, so that events of one step come in scene order
    StaticBox* native_ = nullptr;  // owned by the physics world, for solid boxes without a body
};

}  // namespace platform
