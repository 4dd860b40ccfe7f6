#pragma once
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

// A body that physics moves. Without a dynamics backend it integrates its own velocity with
// the usual drag: velocity scaled by 1 / (1 + drag * dt) each fixed step.
class Rigidbody : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Rigidbody>& t);

    float mass = 1;
    float drag = 0;
    float angular_drag = 0.05f;
    bool is_kinematic = false;
    bool freeze_rotation = false;
    bool use_gravity = false;

    // Setting the flag freezes the body in place and zeroes its velocity; clearing it lets
    // the body move again.
    void set_kinematic(bool k);
    void set_drag(float d) { drag = d; }
    void set_freeze_rotation(bool f) { freeze_rotation = f; }
    Vec3 velocity() const { return velocity_; }
    void set_velocity(Vec3 v) {
        if (!is_kinematic) velocity_ = v;
    }
    float yaw_rate() const { return yaw_rate_; }
    void set_yaw_rate(float r) {
        if (!is_kinematic && !freeze_rotation) yaw_rate_ = r;
    }

    void on_destroy() override;
    void fixed_update(float dt) override;
    uint32_t physics_order = 0;  // scene order, so that events of one step come in scene order

private:
    Vec3 velocity_{0, 0, 0};
    float yaw_rate_ = 0;  // degrees per second about the world up axis
};

class BoxCollider : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<BoxCollider>& t);

    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
    bool is_trigger = false;

    void on_destroy() override;
    // World-space oriented box.
    Vec3 world_center() const;

    Rigidbody* cached_body = nullptr;
    bool body_cached = false;
    uint32_t physics_order = 0;  // scene order, so that events of one step come in scene order
};

}  // namespace platform
