#pragma once
// Driving: a VehicleController is a ray-cast vehicle on its object's Rigidbody, driven from the
// shared VehicleInput while it is the active vehicle; a Hitch tows a body behind another on a
// hinge; a FollowCamera follows the active vehicle. The active vehicle is the controller that
// became active most recently.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;
struct VehicleRig;

// What the player asks of the vehicle this frame: keyboard, gamepad, on-screen arrows or the
// on-screen steering wheel all end up here.
struct VehicleInput {
    float throttle = 0;  // -1 reverse .. 1 forward
    float steer = 0;     // -1 left .. 1 right
    bool brake = false;
};

// Which wheels turn with the steering.
enum class SteeringMode {
    Front,   // the leading axle, as a car
    Rear,    // the trailing axle, as a forklift turning tightly on its rear wheels
    Both,    // both axles, the trailing one against the leading one (an articulated loader)
    Tracks,  // none: the machine turns on the spot
    None,    // free-rolling wheels (a trailer)
};
template <>
struct EnumNames<SteeringMode> {
    static constexpr EnumName names[] = {{"front", int(SteeringMode::Front)},
                                         {"rear", int(SteeringMode::Rear)},
                                         {"both", int(SteeringMode::Both)},
                                         {"tracks", int(SteeringMode::Tracks)},
                                         {"none", int(SteeringMode::None)}};
};

// How a machine feels to drive: its springs, its grip and its steering. Each machine's prefab
// sets its own; these defaults suit a mid-sized wheeled machine.
struct VehicleTuning {
    // Springs per unit of the body's mass: the body settles by g / (stiffness * wheels).
    float suspension_stiffness = 30;
    // Damping as a share of the springs' critical damping, squeezing and rebounding.
    float suspension_compression = 0.3f;
    float suspension_damping = 0.5f;
    float suspension_travel = 0.8f;  // share of the rest length the spring can squeeze
    float suspension_force_cap = 3;  // the most a spring pushes, in the body's weights
    float friction_slip = 4;         // tyre grip before the wheels slide
    float roll_influence = 0.1f;     // how much of the side force leans the body over
    float reverse_share = 0.6f;      // top speed backing up, as a share of max_speed
    // Lock lost with the square of the speed, per (m/s)^2: a full-lock turn pulls the same
    // sideways at any speed once the lock has fallen off, and a crawl keeps nearly all of it.
    float steer_falloff = 0.06f;
    float steer_rate = 150;         // degrees per second the wheels turn towards the ask
    float steer_return_rate = 150;  // degrees per second they come back straight
    // Lock backing up, as a share of the lock going forward.
    float reverse_steer = 1;
    // How much of the drive the steering wheels take, against 1 for each other wheel: 0 for a
    // machine driven on its fixed axle alone (a forklift, steered by its rear wheels).
    float steered_drive = 1;
};

class VehicleController : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<VehicleController>& t);

    float max_speed = 6;      // metres per second
    float acceleration = 10;  // engine force per unit of mass at full throttle
    float turn_rate = 60;     // degrees per second: tracked vehicles turning on the spot
    float idle_brake = 4;     // braking per unit of mass with no throttle: no creeping
    float brake = 12;         // braking per unit of mass with the brake held
    float ramp = 0.4f;        // seconds for the engine force to build up
    float max_steer = 35;     // degrees of wheel lock
    SteeringMode steering = SteeringMode::Front;
    VehicleTuning tuning;
    // The wheel objects: cylinders whose axle is their x axis and whose diameter is their x
    // scale, unless wheel_radius says otherwise. With none, four wheels are made up at the
    // corners of the body's box.
    RefList<ObjectRef> wheels;
    float wheel_radius = 0;
    float suspension = 0.25f;  // rest length, metres
    // Which way along its own z axis the vehicle drives: 1 forward, -1 for a model built
    // facing backwards (its working tools then turn the natural way about their x axes).
    float facing = 1;
    // A parked machine (a dig site's excavator) stands on its wheels or tracks under its idle
    // brake but is never the active vehicle: no input, no driving controls, no follow camera.
    bool drivable = true;

    // The direction the vehicle drives in, in world space.
    Vec3 drive_forward() const;
    // Signed speed along drive_forward(), metres per second.
    float speed() const { return speed_; }
    // The driver's asks as they reach the wheels this step (throttle after ramping, -1..1).
    float engine_load() const { return load_; }
    int wheels_on_ground() const { return grounded_; }
    // Degrees the steered wheels are turned now, positive to the right.
    float steer_angle() const { return steer_; }
    // How far that wheel has rolled since the machine was built, metres along the machine's
    // own z axis: what its spin shows, and what a track laid round it has run. 0 for an object
    // that is not one of its wheels.
    float rolled(const ObjectRef& wheel);

    // The machine's own mass, without what it carries: the engine and the brakes are sized to
    // it, so a load makes the machine slower to speed up, brake and turn.
    float own_mass() const;

    // The ray-cast vehicle is built here, from the wheels where the scene put them.
    void start() override;
    void on_enable() override;
    void on_disable() override;
    void fixed_update(float dt) override;

private:
    VehicleRig* rig();

    float speed_ = 0;
    float force_ = 0;  // current engine force per unit of mass
    float steer_ = 0;
    float load_ = 0;
    int grounded_ = 0;
};

// Tows this object's body behind another body on a hinge about the vertical axis at `pivot`
// (in this object's space): a trailer behind its truck.
class Hitch : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Hitch>& t);
    ObjectRef tow;              // the towing body's object
    Vec3 pivot{0, 1, 4};        // the king pin, in this object's space
    RefList<ObjectRef> wheels;  // as a VehicleController's; made up under the box when empty
    float wheel_radius = 0;
    void start() override;
    void fixed_update(float dt) override;
};

// Follows the active vehicle from behind and above. The view chosen in the vehicle package
// places it: follow at `distance` and `height`, near follow closer in and lower, or high view
// well above, looking down on the work with north up the screen.
class FollowCamera : public Behaviour {
public:
    enum View { Follow = 0, Near = 1, High = 2 };
    static constexpr int kViews = 3;
    static void describe(ComponentTypeBuilder<FollowCamera>& t);
    float distance = 10;
    float height = 5;
    // The near follow view: behind, above and to the right of the vehicle, and how far ahead
    // of it the view looks. A zero `near` is half the follow view's distance and height; a
    // machine with its work in front (a forklift's mast) is watched past it from one side, a
    // tall one from high enough to see over it.
    Vec3 near{0, 0, 0};
    float near_ahead = 0;
    // Where the camera wants to be for a view: behind by .x, above by .y, to the right by .z.
    Vec3 offset(int view) const;
    float smoothing = 12;  // how fast the camera swings round behind the vehicle, per second
    void on_enable() override;
    void on_disable() override;
    void late_update() override;

private:
    Vec3 eye_{0, 0, 0};
    Vec3 back_{0, 0, -1};
    bool placed_ = false;
    ObjectRef target_;
};

// Puts a machine that ended on its side or its back right: once the active vehicle has lain
// tilted past `tilt` degrees for `after` seconds, `button` shows; `reset` stands the machine
// upright on the ground where it lay, facing the way it faced, and hides the button again.
class Upright : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Upright>& t);
    ObjectRef button;
    float tilt = 60;
    float after = 2;
    void update() override;
    void reset();

private:
    float tipped_for_ = 0;
};

class AudioSource;

// The active vehicle's sounds, through the scene's own sources (so the audio settings' volumes
// hold): the engine loop rises in pitch and loudness with throttle and speed, and the hydraulics
// loop plays while one of the vehicle's moving parts moves.
class VehicleSound : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<VehicleSound>& t);
    Ref<AudioSource> engine;
    Ref<AudioSource> hydraulics;
    float idle_pitch = 0.8f;
    float top_pitch = 1.6f;
    float idle_gain = 0.45f;
    void update() override;

private:
    float revs_ = 0;   // 0 idle .. 1 flat out, smoothed
    float still_ = 1;  // seconds since a part last moved
};

class Vehicles {
public:
    // 0 touch-screen arrows, 2 steering wheel; kept for the rest of the run.
    int mobile_control_scheme() const { return scheme_; }
    void set_mobile_control_scheme(int n) { scheme_ = n; }
    // The follow camera's view (FollowCamera::View), kept for the rest of the run.
    int camera_view() const { return view_; }
    void set_camera_view(int v) { view_ = v >= 0 && v < FollowCamera::kViews ? v : 0; }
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
    int view_ = 0;
    VehicleInput input_;
    std::vector<Ref<VehicleController>> vehicles_;  // most recent last
    std::vector<Ref<FollowCamera>> cameras_;
};

}  // namespace platform
