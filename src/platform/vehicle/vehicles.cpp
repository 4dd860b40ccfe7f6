#include "platform/vehicle/vehicles.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicle_bridge.h"

namespace platform {

namespace {

// Wheel rays hit the static world and other bodies, never trigger volumes (they are not in the
// Bullet world) and never the vehicle's own body. The things near the wheels are gathered once
// a step (`gather`), and each wheel's ray is cast among just those.
class FilteredRaycaster : public btVehicleRaycaster {
public:
    FilteredRaycaster(btDynamicsWorld& w, const btCollisionObject* self) : world_(w), self_(self) {}

    // The region every wheel ray of this step lies in.
    void gather(const btVector3& lo, const btVector3& hi) {
        const btVector3 pad(0.01f, 0.01f, 0.01f);
        lo_ = lo - pad;
        hi_ = hi + pad;
        gather_objects(world_, lo_, hi_, collision_group::kWheelRay, collision_group::kSolid, self_,
                       near_);
        gathered_ = true;
    }

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        RayHit hit;
        btVector3 a = from, b = from;
        a.setMin(to);
        b.setMax(to);
        const bool inside = gathered_ && lo_.x() <= a.x() && lo_.y() <= a.y() && lo_.z() <= a.z() &&
                            b.x() <= hi_.x() && b.y() <= hi_.y() && b.z() <= hi_.z();
        const bool found = inside ? cast_ray_among(near_, from, to, hit)
                                  : cast_ray(world_, from, to, collision_group::kWheelRay,
                                             collision_group::kSolid, self_, hit);
        if (!found) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(hit.object);
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = hit.point;
        result.m_hitNormalInWorld = hit.normal;
        result.m_distFraction = hit.fraction;
        return const_cast<btRigidBody*>(body);
    }

private:
    btDynamicsWorld& world_;
    const btCollisionObject* self_;
    std::vector<const btCollisionObject*> near_;
    btVector3 lo_{0, 0, 0}, hi_{0, 0, 0};
    bool gathered_ = false;
};

}  // namespace

// The Bullet side of a vehicle: owned by the body's record in the physics world, so that it
// goes with the body.
struct VehicleRig : btActionInterface {
    FilteredRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    btRaycastVehicle vehicle;
    struct Wheel {
        ObjectRef object;       // may be empty: a made-up wheel
        Quat base{1, 0, 0, 0};  // the wheel object's rest rotation relative to the body
        // How the wheel follows the steering: 1 turned with it (leading wheels), -1 against it
        // (trailing wheels that steer), 0 fixed.
        float steer_factor = 0;
        // How far it has rolled, metres along the chassis's z: the ground under its hard point
        // as it went by, while it touched it. Bullet's own spin is counted after the tyres'
        // side grip has slowed the chassis's turn, and falls short whenever the machine turns:
        // a track laid round the wheels would slip on its sprockets.
        float rolled = 0;
        Vec3 last_hard{0, 0, 0};
        bool placed = false;
    };
    std::vector<Wheel> wheels;
    float rest_drop = 0;  // how far the springs settle under the body's weight
    bool tracks = false;  // turns on the spot instead of steering its wheels
    // The springs per unit of the machine's own mass; a carried load weighs on the same springs.
    float stiffness = 0, compression = 0, damping = 0;

    VehicleRig(btDynamicsWorld& w, btRigidBody& chassis)
        : raycaster(w, &chassis), vehicle(tuning, &chassis, &raycaster) {
        vehicle.setCoordinateSystem(0, 1, 2);
    }
    void updateAction(btCollisionWorld* world, btScalar dt) override {
        if (!vehicle.getRigidBody()->isActive()) return;
        // Each wheel's ray as the vehicle will cast it: from its hard point down its travel.
        // The vehicle places its hard points from the chassis pose itself; read once here.
        const btTransform chassis = vehicle.getChassisWorldTransform();
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i = 0; i < vehicle.getNumWheels(); ++i) {
            const btWheelInfo& w = vehicle.getWheelInfo(i);
            const btVector3 from = chassis(w.m_chassisConnectionPointCS);
            const btVector3 to = from + chassis.getBasis() * w.m_wheelDirectionCS *
                                            (w.getSuspensionRestLength() + w.m_wheelsRadius);
            lo.setMin(from);
            lo.setMin(to);
            hi.setMax(from);
            hi.setMax(to);
        }
        if (vehicle.getNumWheels() > 0) raycaster.gather(lo, hi);
        vehicle.updateAction(world, dt);
    }
    void debugDraw(btIDebugDraw* d) override { vehicle.debugDraw(d); }
};

const btRaycastVehicle* raycast_vehicle(const PhysicsBody& b) {
    return b.action ? &static_cast<const VehicleRig*>(b.action.get())->vehicle : nullptr;
}

void VehicleController::describe(ComponentTypeBuilder<VehicleController>& t) {
    t.field("max_speed", &VehicleController::max_speed)
        .field("acceleration", &VehicleController::acceleration)
        .field("turn_rate", &VehicleController::turn_rate)
        .field("idle_brake", &VehicleController::idle_brake)
        .field("brake", &VehicleController::brake)
        .field("ramp", &VehicleController::ramp)
        .field("max_steer", &VehicleController::max_steer)
        .field("steering", &VehicleController::steering)
        .field("wheels", &VehicleController::wheels)
        .field("wheel_radius", &VehicleController::wheel_radius)
        .field("suspension", &VehicleController::suspension)
        .field("facing", &VehicleController::facing)
        .field("drivable", &VehicleController::drivable);
    using C = VehicleController;
    using V = VehicleTuning;
    t.field("suspension_stiffness", &C::tuning, &V::suspension_stiffness)
        .field("suspension_compression", &C::tuning, &V::suspension_compression)
        .field("suspension_damping", &C::tuning, &V::suspension_damping)
        .field("suspension_travel", &C::tuning, &V::suspension_travel)
        .field("suspension_force_cap", &C::tuning, &V::suspension_force_cap)
        .field("friction_slip", &C::tuning, &V::friction_slip)
        .field("roll_influence", &C::tuning, &V::roll_influence)
        .field("reverse_share", &C::tuning, &V::reverse_share)
        .field("steer_falloff", &C::tuning, &V::steer_falloff)
        .field("steer_rate", &C::tuning, &V::steer_rate)
        .field("steer_return_rate", &C::tuning, &V::steer_return_rate)
        .field("reverse_steer", &C::tuning, &V::reverse_steer)
        .field("steered_drive", &C::tuning, &V::steered_drive);
}

float VehicleController::own_mass() const { return get<Rigidbody>()->mass; }

Vec3 VehicleController::drive_forward() const {
    return object().forward() * (facing < 0 ? -1.0f : 1.0f);
}

void VehicleController::start() { rig(); }

void VehicleController::on_enable() {
    if (drivable) platform::vehicles().became_active(*this);
}
void VehicleController::on_disable() { platform::vehicles().became_inactive(*this); }

namespace {

// The ray-cast vehicle on an object's body, built the first time from the wheels where the
// scene put them. It lives with the body's record in the physics world.
VehicleRig* rig_for(const Behaviour& owner, const RefList<ObjectRef>& wheels, float wheel_radius,
                    float suspension, float facing, SteeringMode steering,
                    const VehicleTuning& tune) {
    Ref<Rigidbody> body = owner.get<Rigidbody>();
    if (!body || !Engine::has_current()) return nullptr;
    PhysicsWorld& world = Engine::current().physics();
    PhysicsBody* pb = physics_body(world, *body);
    if (!pb) return nullptr;
    if (pb->action) return static_cast<VehicleRig*>(pb->action.get());

    // Built once, from the wheels where the scene put them.
    // Out of the world while it becomes a vehicle; the next step puts it back with its rig.
    take_out(world, *pb);
    pb->group = collision_group::kVehicle;
    auto r = std::make_unique<VehicleRig>(bullet_world(world), *pb->body);
    // A machine at rest falls asleep like any body (its rays and friction cost nothing then);
    // driving it, touching it, moving its parts or the ground under it wakes it.
    pb->body->forceActivationState(ACTIVE_TAG);

    const Transform& bt = owner.game_object().transform();
    const Quat inv_rot = glm::inverse(bt.rotation());
    const Vec3 origin = bt.position();
    struct Spec {
        Vec3 hub;
        float radius;
        ObjectRef obj;
        Quat base;
    };
    std::vector<Spec> specs;
    for (const ObjectRef& w : wheels) {
        if (!w) continue;
        const GameObject& g = *w.ptr();
        const Vec3 hub = inv_rot * (g.transform().position() - origin);
        const float radius =
            wheel_radius > 0 ? wheel_radius : 0.5f * std::abs(g.transform().lossy_scale().x);
        specs.push_back({hub, std::max(radius, 0.05f), w, inv_rot * g.transform().rotation()});
    }
    if (specs.empty()) {
        // Four wheels under the corners of the body's own box, lifting it a little.
        Ref<BoxCollider> box = owner.get<BoxCollider>();
        const Vec3 half = box->size * 0.5f;
        const float radius = wheel_radius > 0 ? wheel_radius : 0.35f;
        // Standing on the origin's y = 0 plane, as every vehicle model does.
        const float y = radius;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f})
                specs.push_back({Vec3{box->center.x + sx * std::max(half.x - 0.1f, 0.1f), y,
                                      box->center.z + sz * std::max(half.z - 0.4f, 0.1f)},
                                 radius, ObjectRef{}, Quat{1, 0, 0, 0}});
    }

    const int n = static_cast<int>(specs.size());
    // Springs per unit of mass (Bullet scales them by the chassis mass): the body settles by
    // rest_drop under its own weight, whatever it weighs.
    const float stiffness = std::max(tune.suspension_stiffness, 0.1f);
    r->rest_drop = 9.81f / (stiffness * static_cast<float>(std::max(n, 1)));
    r->tracks = steering == SteeringMode::Tracks;
    r->stiffness = stiffness;
    r->compression = tune.suspension_compression * 2 * std::sqrt(stiffness);
    r->damping = tune.suspension_damping * 2 * std::sqrt(stiffness);
    r->tuning.m_suspensionStiffness = stiffness;
    r->tuning.m_suspensionCompression = r->compression;
    r->tuning.m_suspensionDamping = r->damping;
    r->tuning.m_frictionSlip = tune.friction_slip;
    r->tuning.m_maxSuspensionTravelCm = 100.0f * suspension * tune.suspension_travel;
    // The cap must carry heavy machines: well above each wheel's share of the weight.
    r->tuning.m_maxSuspensionForce = tune.suspension_force_cap * body->mass * 9.81f;
    for (const Spec& s : specs) {
        const float lead = facing < 0 ? -s.hub.z : s.hub.z;
        const Vec3 connection = s.hub + Vec3{0, suspension - r->rest_drop, 0};
        btWheelInfo& info =
            r->vehicle.addWheel(to_bt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                suspension, s.radius, r->tuning, lead > 0);
        info.m_rollInfluence = tune.roll_influence;
        const bool leading = lead > 0;
        float factor = 0;
        switch (steering) {
            case SteeringMode::Front:
                factor = leading ? 1.0f : 0.0f;
                break;
            case SteeringMode::Rear:
                factor = leading ? 0.0f : -1.0f;
                break;
            case SteeringMode::Both:
                factor = leading ? 1.0f : -1.0f;
                break;
            case SteeringMode::Tracks:
            case SteeringMode::None:
                break;
        }
        r->wheels.push_back({s.obj, s.base, factor});
    }
    pb->action = std::move(r);
    return static_cast<VehicleRig*>(pb->action.get());
}

// Moves the wheel objects to where the suspension holds them, spun and steered.
void pose_wheels(VehicleRig& r, const GameObject& body) {
    // A frozen or sleeping machine's wheels stay where they were; where it stands when it
    // wakes is where they roll on from.
    const btRigidBody& chassis = *r.vehicle.getRigidBody();
    if (chassis.isStaticOrKinematicObject() || !chassis.isActive()) {
        for (VehicleRig::Wheel& w : r.wheels) w.placed = false;
        return;
    }
    const Transform& bt = body.transform();
    btRaycastVehicle& v = r.vehicle;
    const Quat rot = bt.rotation();
    const Vec3 origin = bt.position();
    const Vec3 ahead = from_bt(chassis.getWorldTransform().getBasis().getColumn(2));
    for (int i = 0; i < v.getNumWheels(); ++i) {
        VehicleRig::Wheel& w = r.wheels[static_cast<size_t>(i)];
        const btWheelInfo& info = v.getWheelInfo(i);
        const Vec3 hard = from_bt(info.m_raycastInfo.m_hardPointWS);
        const float step = glm::dot(hard - w.last_hard, ahead);
        // A body put somewhere else jumps: that is no rolling.
        if (w.placed && info.m_raycastInfo.m_isInContact && std::abs(step) < 1) w.rolled += step;
        w.last_hard = hard;
        w.placed = true;
        if (!w.object) continue;
        const Vec3 hub = from_bt(info.m_chassisConnectionPointCS) -
                         Vec3{0, info.m_raycastInfo.m_suspensionLength, 0};
        const Quat spin = glm::angleAxis(w.rolled / info.m_wheelsRadius, Vec3{1, 0, 0});
        const Quat yaw = glm::angleAxis(info.m_steering, Vec3{0, 1, 0});
        GameObject& g = *w.object.ptr();
        if (g.parent() == &body && body.transform().lossy_scale() == Vec3(1, 1, 1)) {
            // A wheel straight under an unscaled body: its pose on the body is the pose itself.
            g.transform().local_position = hub;
            g.transform().local_rotation = yaw * spin * w.base;
            continue;
        }
        w.object.set_position(origin + rot * hub);
        w.object.set_rotation(rot * yaw * spin * w.base);
    }
}

}  // namespace

VehicleRig* VehicleController::rig() {
    return rig_for(*this, wheels, wheel_radius, suspension, facing, steering, tuning);
}

float VehicleController::rolled(const ObjectRef& wheel) {
    VehicleRig* r = rig();
    if (!r || !wheel) return 0;
    for (const VehicleRig::Wheel& w : r->wheels)
        if (w.object == wheel) return w.rolled;
    return 0;
}

void VehicleController::fixed_update(float dt) {
    Ref<Rigidbody> body = get<Rigidbody>();
    VehicleRig* r = rig();
    if (!body || !r) return;
    btRaycastVehicle& v = r->vehicle;
    btRigidBody& chassis = *physics_body(Engine::current().physics(), *body)->body;
    const int n = v.getNumWheels();

    const Vec3 fwd = drive_forward();
    speed_ = glm::dot(from_bt(chassis.getLinearVelocity()), fwd);
    grounded_ = 0;
    for (int i = 0; i < n; ++i)
        if (v.getWheelInfo(i).m_raycastInfo.m_isInContact) ++grounded_;

    const bool driven = platform::vehicles().active_vehicle().ptr() == this;
    const VehicleInput in =
        driven && !body->is_kinematic ? platform::vehicles().input() : VehicleInput{};
    const float throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    const float steer_in = std::clamp(in.steer, -1.0f, 1.0f);

    // Asking for the other way while still rolling brakes first, as drivers expect.
    const bool against = throttle != 0 && speed_ * throttle < -0.3f;
    float target = 0;
    if (!in.brake && !against && throttle != 0) {
        // The engine gives out over the last metre per second below top speed.
        const float top = throttle > 0 ? max_speed : max_speed * tuning.reverse_share;
        const float headroom = speed_ * throttle > 0 ? top - std::abs(speed_) : top;
        target = throttle * acceleration * std::clamp(headroom, 0.0f, 1.0f);
    }
    const float step = acceleration * dt / std::max(ramp, 0.01f);
    // The force builds up as a pedal is pressed, and goes at once when it is let up.
    if (target * force_ < 0) force_ = 0;
    if (std::abs(target) < std::abs(force_)) force_ = target;
    force_ = target > force_ ? std::min(target, force_ + step) : std::max(target, force_ - step);
    load_ = acceleration > 0 ? force_ / acceleration : 0;

    // Engine and brakes are the machine's own: sized to its own mass, not to what it carries.
    const float mass = std::max(body->mass, 0.001f);
    // A load weighs on the same springs: the machine sits lower and pitches more under it.
    // (Bullet scales the springs by the body's whole mass.)
    const float share = mass / std::max(body->total_mass(), 0.001f);
    for (int i = 0; i < n; ++i) {
        btWheelInfo& info = v.getWheelInfo(i);
        info.m_suspensionStiffness = r->stiffness * share;
        info.m_wheelsDampingCompression = r->compression * share;
        info.m_wheelsDampingRelaxation = r->damping * share;
    }
    float braking = 0;
    if (in.brake || against)
        braking = brake;
    else if (throttle == 0)
        braking = idle_brake;
    // Bullet's brake is an impulse cap on the rolling direction; per wheel and per step.
    const float brake_impulse = braking * mass * dt / static_cast<float>(std::max(n, 1));

    // Steering eases in, less lock is used at speed and backing up, and the wheels come back
    // straight quickly once the ask is let go.
    const bool backing = speed_ < -0.3f || (throttle < 0 && speed_ < 0.3f);
    const float lock = max_steer / (1.0f + speed_ * speed_ * tuning.steer_falloff) *
                       (backing ? tuning.reverse_steer : 1.0f);
    const float want = r->tracks ? 0 : steer_in * lock;
    const bool returning = std::abs(want) < std::abs(steer_) || want * steer_ < 0;
    const float rate = (returning ? tuning.steer_return_rate : tuning.steer_rate) * dt;
    steer_ += std::clamp(want - steer_, -rate, rate);

    // The engine's force shared among the wheels by their share of the drive: a machine whose
    // steering wheels are not driven pulls straight on the others.
    float shares = 0;
    for (int i = 0; i < n; ++i)
        shares += r->wheels[static_cast<size_t>(i)].steer_factor != 0 ? tuning.steered_drive : 1;
    const float per_share = force_ * mass / std::max(shares, 0.001f);
    for (int i = 0; i < n; ++i) {
        const VehicleRig::Wheel& w = r->wheels[static_cast<size_t>(i)];
        // Divided by a radian's degrees, not multiplied by glm::radians' factor: the two can
        // differ in the last bit, and a kept run plays back only on the steering it was
        // driven with.
        v.setSteeringValue(w.steer_factor * steer_ / glm::degrees(1.0f), i);
        const float share = w.steer_factor != 0 ? tuning.steered_drive : 1;
        v.applyEngineForce(per_share * share * (facing < 0 ? -1.0f : 1.0f), i);
        v.setBrake(brake_impulse, i);
    }

    if (r->tracks && grounded_ > 0 && !body->is_kinematic) {
        // Tracks turn the machine on the spot: the hull's yaw follows the stick directly.
        btVector3 w = chassis.getAngularVelocity();
        w.setY(glm::radians(steer_in * turn_rate));
        chassis.setAngularVelocity(w);
    }
    if (throttle != 0 || steer_in != 0) chassis.activate(true);
    pose_wheels(*r, game_object());
}

void Hitch::describe(ComponentTypeBuilder<Hitch>& t) {
    t.field("tow", &Hitch::tow)
        .field("pivot", &Hitch::pivot)
        .field("wheels", &Hitch::wheels)
        .field("wheel_radius", &Hitch::wheel_radius);
}

void Hitch::start() { rig_for(*this, wheels, wheel_radius, 0.25f, 1, SteeringMode::None, {}); }

void Hitch::fixed_update(float) {
    // The trailer's own wheels roll free, with no engine, brake or steering.
    if (VehicleRig* r = rig_for(*this, wheels, wheel_radius, 0.25f, 1, SteeringMode::None, {}))
        pose_wheels(*r, game_object());
    Ref<Rigidbody> mine = get<Rigidbody>();
    Ref<Rigidbody> theirs = tow.get<Rigidbody>();
    if (!mine || !theirs || !Engine::has_current()) return;
    PhysicsWorld& world = Engine::current().physics();
    PhysicsBody* a = physics_body(world, *mine);
    PhysicsBody* b = physics_body(world, *theirs);
    if (!a || !b || (a->joint && a->joint_to == b)) return;
    // The pivot where the scene put the two bodies, in each one's own frame.
    const Transform& ta = game_object().transform();
    const Transform& tb = tow.ptr()->transform();
    const Vec3 world_pivot = ta.transform_point(pivot);
    const Vec3 in_b = glm::inverse(tb.rotation()) * (world_pivot - tb.position());
    const Vec3 axis_a = glm::inverse(ta.rotation()) * Vec3{0, 1, 0};
    const Vec3 axis_b = glm::inverse(tb.rotation()) * Vec3{0, 1, 0};
    auto hinge = std::make_unique<btHingeConstraint>(*a->body, *b->body, to_bt(pivot), to_bt(in_b),
                                                     to_bt(axis_a), to_bt(axis_b));
    // A trailer swings through about 80 degrees either way, never into its truck.
    hinge->setLimit(-1.4f, 1.4f);
    hinge->setUserConstraintPtr(this);
    set_joint(world, *a, b, std::move(hinge));
}

void FollowCamera::describe(ComponentTypeBuilder<FollowCamera>& t) {
    t.field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height)
        .field("near", &FollowCamera::near)
        .field("near_ahead", &FollowCamera::near_ahead)
        .field("smoothing", &FollowCamera::smoothing);
}

Vec3 FollowCamera::offset(int view) const {
    switch (view) {
        case Near:
            if (near != Vec3{0, 0, 0}) return near;
            return {distance * 0.55f, height * 0.5f, 0};
        case High:
            return {distance * 0.5f, height * 2.6f, 0};
        default:
            return {distance, height, 0};
    }
}

void FollowCamera::on_enable() {
    placed_ = false;
    platform::vehicles().became_active(*this);
}
void FollowCamera::on_disable() { platform::vehicles().became_inactive(*this); }

void FollowCamera::late_update() {
    Ref<VehicleController> v = platform::vehicles().active_vehicle();
    if (!v) return;
    ObjectRef target = v.object();
    if (!(target == target_)) {
        target_ = target;
        placed_ = false;
    }
    Vec3 back = -v->drive_forward();
    back.y = 0;
    if (glm::dot(back, back) < 1e-6f) back = back_;
    back = glm::normalize(back);
    const float dt = platform::time().delta_time();
    const float k = placed_ ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
    // The heading swings round smoothly, and the camera keeps its place behind the vehicle on
    // that heading: it never trails along the vehicle's path, so that the view is straight
    // again as soon as the vehicle is.
    back_ = glm::normalize(back_ + (back - back_) * k);
    const int view = platform::vehicles().camera_view();
    const Vec3 off = offset(view);
    // The high view is a map: north (+z) is always up the screen, so the yard keeps still
    // while the machine turns in it. The follow views turn with the machine.
    const Vec3 heading = view == High ? Vec3{0, 0, -1} : back_;
    // Right of the heading, level: x right, y up, z forward.
    const Vec3 right{-heading.z, 0, heading.x};
    const float ahead = view == Near ? near_ahead : 0;
    // The view looks at the vehicle, or past its side at what lies ahead of it. The follow view
    // looks low on the machine, so that the machine stands a little above the middle of the
    // picture, over the briefing and the controls along the bottom, with the yard ahead of it.
    const float lift = view == Follow ? 0.5f : 1.5f;
    const Vec3 focus =
        target.position() + Vec3{0, lift, 0} - heading * ahead + right * (off.z * 0.3f);
    Vec3 eye = target.position() + heading * off.x + Vec3{0, off.y, 0} + right * off.z;
    // Pulled in by a ray so that it never sits inside a wall.
    if (Engine::has_current()) {
        const float f = Engine::current().physics().cast_static(focus, eye);
        if (f < 1) eye = focus + (eye - focus) * std::max(0.0f, f - 0.05f);
    }
    // Bumps and ramps lift it smoothly; never further from its height than half the distance.
    const float height = placed_ ? eye_.y + (eye.y - eye_.y) * k : eye.y;
    eye_ = {eye.x, std::clamp(height, eye.y - off.x * 0.5f, eye.y + off.x * 0.5f), eye.z};
    placed_ = true;
    ObjectRef me = object();
    me.set_position(eye_);
    const Vec3 look = glm::normalize(focus - eye_);
    // Yaw and pitch towards the vehicle; x right, y up, z forward.
    const float yaw = glm::degrees(std::atan2(look.x, look.z));
    const float pitch = -glm::degrees(std::asin(std::clamp(look.y, -1.0f, 1.0f)));
    me.set_rotation(euler(pitch, yaw, 0));
}

void Upright::describe(ComponentTypeBuilder<Upright>& t) {
    t.field("button", &Upright::button)
        .field("tilt", &Upright::tilt)
        .field("after", &Upright::after)
        .handler("reset", &Upright::reset);
}

void Upright::update() {
    const ObjectRef m = platform::vehicles().active_vehicle().object();
    const Vec3 up = m.rotation() * Vec3{0, 1, 0};
    const bool tipped = up.y < std::cos(glm::radians(tilt));
    tipped_for_ = tipped ? tipped_for_ + platform::time().delta_time() : 0;
    button.set_active(tipped_for_ >= after);
}

void Upright::reset() {
    ObjectRef m = platform::vehicles().active_vehicle().object();
    const Vec3 at = m.position();
    Vec3 ahead = m.forward();
    ahead.y = 0;
    // Lying on its nose or its tail, its up axis tells the way it faced.
    if (glm::dot(ahead, ahead) < 1e-4f) ahead = m.rotation() * Vec3{0, 1, 0};
    const float yaw = glm::degrees(std::atan2(ahead.x, ahead.z));
    // The ground under it: the first solid thing of the static world below a point above it.
    const Vec3 from = at + Vec3{0, 4, 0}, to = at - Vec3{0, 20, 0};
    const float f = Engine::has_current() ? Engine::current().physics().cast_static(from, to) : 1;
    const float ground = f < 1 ? from.y + (to.y - from.y) * f : at.y;
    m.set_rotation(euler(0, yaw, 0));
    m.set_position({at.x, ground + 0.05f, at.z});
    tipped_for_ = 0;
    button.hide();
}

void VehicleSound::describe(ComponentTypeBuilder<VehicleSound>& t) {
    t.field("engine", &VehicleSound::engine)
        .field("hydraulics", &VehicleSound::hydraulics)
        .field("idle_pitch", &VehicleSound::idle_pitch)
        .field("top_pitch", &VehicleSound::top_pitch)
        .field("idle_gain", &VehicleSound::idle_gain);
}

void VehicleSound::update() {
    Ref<VehicleController> v = platform::vehicles().active_vehicle();
    const float dt = platform::time().delta_time();
    Ref<Rigidbody> body = v.object().get<Rigidbody>();
    // A frozen machine (paused, or done) idles; with none in the scene the engine is silent.
    const bool live = v && !body->is_kinematic;
    float want = 0;
    if (live) {
        const float speed = std::abs(v->speed()) / std::max(v->max_speed, 0.1f);
        want = std::clamp(std::max(speed, std::abs(v->engine_load()) * 0.7f), 0.0f, 1.0f);
    }
    revs_ += (want - revs_) * (1.0f - std::exp(-4.0f * dt));
    engine->modulate(v ? idle_gain + (1 - idle_gain) * revs_ : 0,
                     idle_pitch + (top_pitch - idle_pitch) * revs_);

    // The pump keeps running a moment after a part stops, so a held button does not stutter.
    // A parked machine at a dig site is nobody's active vehicle: its parts count all the same.
    const bool moving = v ? live && body->parts_moving()
                          : Engine::has_current() && Engine::current().physics().parts_moving();
    still_ = moving ? 0 : still_ + dt;
    if (still_ < 0.12f) {
        if (!hydraulics->playing()) hydraulics->play();
    } else if (hydraulics->playing()) {
        hydraulics->stop();
    }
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
    // Nothing held in one scene drives the next one's vehicle.
    input_ = VehicleInput{};
}

}  // namespace platform
