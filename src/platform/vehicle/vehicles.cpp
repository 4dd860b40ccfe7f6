#include "platform/vehicle/vehicles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"

namespace platform {

void VehicleController::describe(ComponentTypeBuilder<VehicleController>& t) {
    t.field("max_speed", &VehicleController::max_speed)
        .field("acceleration", &VehicleController::acceleration)
        .field("turn_rate", &VehicleController::turn_rate)
        .field("idle_brake", &VehicleController::idle_brake)
        .field("facing", &VehicleController::facing);
}

Vec3 VehicleController::drive_forward() const {
    return object().forward() * (facing < 0 ? -1.0f : 1.0f);
}

void VehicleController::on_enable() { platform::vehicles().became_active(*this); }
void VehicleController::on_disable() { platform::vehicles().became_inactive(*this); }

void VehicleController::fixed_update(float dt) {
    Ref<Rigidbody> body = get<Rigidbody>();
    if (!body || body->is_kinematic) {
        speed_ = 0;
        return;
    }
    const bool driven = platform::vehicles().active_vehicle().ptr() == this;
    const VehicleInput in = driven ? platform::vehicles().input() : VehicleInput{};
    float target = in.throttle * max_speed;
    float accel = acceleration;
    if (in.brake || in.throttle == 0) {
        target = 0;
        accel = in.brake ? acceleration * 2 : idle_brake;
    }
    if (speed_ < target)
        speed_ = std::min(target, speed_ + accel * dt);
    else
        speed_ = std::max(target, speed_ - accel * dt);
    // Drag slows the vehicle the way it slows any body.
    speed_ *= 1.0f / (1.0f + body->drag * dt);
    // Steering turns the vehicle in proportion to how fast it rolls.
    const float roll = std::clamp(speed_ / std::max(max_speed, 0.01f), -1.0f, 1.0f);
    const float yaw = in.steer * turn_rate * roll * dt;
    ObjectRef o = object();
    if (yaw != 0) o.set_rotation(euler(0, yaw, 0) * o.rotation());
    Vec3 fwd = drive_forward();
    fwd.y = 0;
    if (glm::dot(fwd, fwd) > 1e-6f) fwd = glm::normalize(fwd);
    o.set_position(o.position() + fwd * speed_ * dt);
}

void FollowCamera::describe(ComponentTypeBuilder<FollowCamera>& t) {
    t.field("distance", &FollowCamera::distance).field("height", &FollowCamera::height);
}

void FollowCamera::on_enable() { platform::vehicles().became_active(*this); }
void FollowCamera::on_disable() { platform::vehicles().became_inactive(*this); }

void FollowCamera::late_update() {
    Ref<VehicleController> v = platform::vehicles().active_vehicle();
    if (!v) return;
    ObjectRef target = v.object();
    Vec3 back = -v->drive_forward();
    back.y = 0;
    if (glm::dot(back, back) < 1e-6f) back = {0, 0, -1};
    back = glm::normalize(back);
    const Vec3 eye = target.position() + back * distance + Vec3{0, height, 0};
    ObjectRef me = object();
    me.set_position(eye);
    const Vec3 look = glm::normalize(target.position() + Vec3{0, 1, 0} - eye);
    // Yaw and pitch towards the vehicle; x right, y up, z forward.
    const float yaw = std::atan2(look.x, look.z) * 57.2957795f;
    const float pitch = -std::asin(std::clamp(look.y, -1.0f, 1.0f)) * 57.2957795f;
    me.set_rotation(euler(pitch, yaw, 0));
}

Ref<VehicleController> Vehicles::active_vehicle() const {
    for (auto it = vehicles_.rbegin(); it != vehicles_.rend(); ++it)
        if (*it) return *it;
    return {};
}
Ref<FollowCamera> Vehicles::active_camera() const {
    for (auto it = cameras_.rbegin(); it != cameras_.rend(); ++it)
        if (*it) return *it;
    return {};
}
void Vehicles::became_active(VehicleController& v) {
    became_inactive(v);
    vehicles_.push_back(v.self<VehicleController>());
}
void Vehicles::became_inactive(VehicleController& v) {
    std::erase_if(vehicles_, [&](const Ref<VehicleController>& r) { return !r || r.ptr() == &v; });
}
void Vehicles::became_active(FollowCamera& c) {
    became_inactive(c);
    cameras_.push_back(c.self<FollowCamera>());
}
void Vehicles::became_inactive(FollowCamera& c) {
    std::erase_if(cameras_, [&](const Ref<FollowCamera>& r) { return !r || r.ptr() == &c; });
}
void Vehicles::clear() {
    vehicles_.clear();
    cameras_.clear();
}

}  // namespace platform
