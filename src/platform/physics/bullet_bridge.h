#pragma once
// What the physics world keeps per body, for the engine layer only: the vehicle package builds
// its ray-cast vehicles on these. Game code never includes this header (it pulls in Bullet).
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Rigidbody;
class BoxCollider;

// Collision filter groups. Trigger volumes are not Bullet objects at all (they are tested
// with our own box test), so nothing can ever be pushed by one or hit one with a ray.
namespace collision_group {
constexpr int kStatic = 1 << 0;
constexpr int kVehicle = 1 << 1;
constexpr int kLoad = 1 << 2;
constexpr int kCamera = 1 << 3;  // rays of the follow camera
constexpr int kWheelRay = 1 << 4;
constexpr int kSolid = kStatic | kVehicle | kLoad;
}  // namespace collision_group

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// One box of a body's compound shape, with the pose it had when last accepted.
struct BodyPart {
    BoxCollider* collider = nullptr;
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    btTransform local;    // relative to the body's object
    bool on_root = true;  // on the body's own object, not a moving part below it
    Vec3 half{0.5f, 0.5f, 0.5f};
    // The local poses, from the collider's object up to (not including) the body's object,
    // that the part was last allowed to take, and its box's pose on the body there.
    std::vector<std::pair<Vec3, Quat>> clear_poses;
    bool clear_known = false;
    btTransform accepted_local;
    // The chain from the body down to the part, and the box and scale, it was last placed
    // from.
    uint64_t chain = 0;
    Vec3 body_scale{1, 1, 1};
    Vec3 size{0, 0, 0};
    Vec3 center{0, 0, 0};
};

// A body's life in the dynamics world. Every change of state goes through the physics world's
// `move_body` (physics_world.cpp), which keeps Bullet's side in step with it.
enum class BodyState : uint8_t {
    New,     // never yet in the world; its first step keeps what a script gave it
    Out,     // taken out (hidden, disabled, its shape being rebuilt); it comes back at rest
    Moving,  // in the world, moved by the simulation
    Frozen,  // in the world, held where its object is, with no velocity
};

struct PhysicsBody {
    Rigidbody* owner = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<BodyPart>> parts;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    // Set by the vehicle package; removed from the world with the body.
    std::unique_ptr<btActionInterface> action;
    // A joint to another body (a trailer's hitch), in the world while both bodies are.
    std::unique_ptr<btTypedConstraint> joint;
    PhysicsBody* joint_to = nullptr;
    bool joint_in_world = false;
    BodyState state = BodyState::New;
    bool in_world() const { return state == BodyState::Moving || state == BodyState::Frozen; }
    bool frozen() const { return state == BodyState::Frozen; }
    int group = collision_group::kLoad;
    // The object's world pose as the world last wrote it; anything else found there at the
    // next step was put there by game code or a script, and the body is moved to it.
    Vec3 written_pos{0, 0, 0};
    Quat written_rot{1, 0, 0, 0};
    bool written = false;
    uint64_t parts_signature = 0;
    bool parts_moved = false;        // a moving part (a fork, an arm) moved in the last step
    uint32_t kinematic_version = 0;  // the object's pose a frozen body was last held at
    float mass_given = -1;           // the mass Bullet was last given, load and all
};

class PhysicsWorld;
// The Bullet world behind a PhysicsWorld (engine layer only).
btDiscreteDynamicsWorld& bullet_world(PhysicsWorld& w);
// Joins body b to body `to` (or drops b's joint, with an empty one); the world keeps the joint
// in the simulation exactly while both bodies are in it.
void set_joint(PhysicsWorld& w, PhysicsBody& b, PhysicsBody* to,
               std::unique_ptr<btTypedConstraint> joint);
// Takes a body out of the simulation, its joints with it; the next step puts it back.
void take_out(PhysicsWorld& w, PhysicsBody& b);
// Wakes the sleeping bodies whose bounds (and wheel rays) reach into the box from lo to hi: the
// ground under them changed.
void wake_bodies_near(PhysicsWorld& w, const btVector3& lo, const btVector3& hi);
// Freezes or lets go of a body at once (no-op when it already is so).
void set_kinematic(PhysicsWorld& w, PhysicsBody& b, bool on);
// What is in the simulation now, for tools that compare against a bare Bullet world.
struct WorldContents {
    std::vector<const btRigidBody*> statics;
    std::vector<const PhysicsBody*> bodies;
};
WorldContents contents(PhysicsWorld& w);
// The body of a Rigidbody, created on demand; empty until the component has an object.
PhysicsBody* physics_body(PhysicsWorld& w, Rigidbody& b);

// The nearest hit of the segment from `from` to `to` among the objects whose filter passes
// `group` and `mask`, leaving out `skip` (may be null). Boxes and compounds of boxes are hit
// exactly; a segment that starts inside a box does not hit that box.
struct RayHit {
    const btCollisionObject* object = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};  // unit length
    btScalar fraction = 1;      // of the segment's length
};
bool cast_ray(btCollisionWorld& world, const btVector3& from, const btVector3& to, int group,
              int mask, const btCollisionObject* skip, RayHit& hit);
// For many segments in one region (a vehicle's wheel rays): the objects whose bounds touch the
// box from lo to hi and whose filter passes, gathered once, and a cast among just those.
void gather_objects(btCollisionWorld& world, const btVector3& lo, const btVector3& hi, int group,
                    int mask, const btCollisionObject* skip,
                    std::vector<const btCollisionObject*>& out);
bool cast_ray_among(const std::vector<const btCollisionObject*>& objects, const btVector3& from,
                    const btVector3& to, RayHit& hit);

}  // namespace platform
