#pragma once
// Driving: a VehicleController drives the active vehicle from the shared VehicleInput; a
// FollowCamera follows it. The active vehicle is the controller that became active most
// recently.
#include <vector>

#include "platform/core/behaviour.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

// What the player asks of the vehicle this frame: keyboard, gamepad, on-screen arrows or the
// on-screen steering wheel all end up here.
struct VehicleInput {
    float throttle = 0;  // -1 reverse .. 1 forward
    float steer = 0;     // -1 left .. 1 right
    bool brake = false;
};

class VehicleController : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<VehicleController>& t);
    float max_speed = 8;     // world units per second
    float acceleration = 6;  // per second squared
    float turn_rate = 60;    // degrees per second at full lock
    float idle_brake = 4;    // keeps a vehicle from creeping
    // Which way along its own z axis the vehicle drives: 1 forward, -1 for a model built
    // facing backwards (its working tools then turn the natural way about their x axes).
    float facing = 1;
    // The direction the vehicle drives in, in world space.
    Vec3 drive_forward() const;

    void on_enable() override;
    void on_disable() override;
    void fixed_update(float dt) override;
    float speed() const { return speed_; }

private:
    float speed_ = 0;
};

class FollowCamera : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<FollowCamera>& t);
    float distance = 10;
    float height = 5;
    void on_enable() override;
    void on_disable() override;
    void late_update() override;
};

class Vehicles {
public:
    // 0 touch-screen arrows, 2 steering wheel; kept for the rest of the run.
    int mobile_control_scheme() const { return scheme_; }
    void set_mobile_control_scheme(int n) { scheme_ = n; }
    VehicleInput& input() { return input_; }

    Ref<VehicleController> active_vehicle() const;
    Ref<FollowCamera> active_camera() const;
    void became_active(VehicleController& v);
    void became_inactive(VehicleController& v);
    void became_active(FollowCamera& c);
    void became_inactive(FollowCamera& c);
    void clear();

private:
    int scheme_ = 0;
    VehicleInput input_;
    std::vector<Ref<VehicleController>> vehicles_;  // most recent last
    std::vector<Ref<FollowCamera>> cameras_;
};

}  // namespace platform
