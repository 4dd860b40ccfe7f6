#pragma once
// Rigid bodies and box volumes on Bullet, one dynamics world per scene, stepped at a fixed
// 1/60 s from the engine's own loop.
//
// Trigger events: after each fixed step, the overlaps between trigger volumes and bodies
// (all colliders of a body count as one) are compared with the last step's. A new overlap
// sends on_trigger_enter, an ended one on_trigger_exit: to the components of the body's
// object with the trigger's object as `other`, and to the components of the trigger's object
// with the body's object as `other`. Volumes are tested with our own oriented-box test, so
// they are never solid and keep exactly these rules whoever moves the body.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/math.h"

namespace platform {

class Rigidbody;
class BoxCollider;
class GameObject;
struct PhysicsBody;

class PhysicsWorld {
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kGravity = -9.81f;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void add(Rigidbody* b);
    void remove(Rigidbody* b);
    void add(BoxCollider* c);
    void remove(BoxCollider* c);
    // Drops every body and builds a fresh, empty dynamics world (a scene change).
    void clear();

    // Advances the bodies by one fixed step and dispatches the trigger events.
    void step(float dt);
    // Whether two colliders' boxes overlap now (oriented-box test).
    static bool overlaps(const BoxCollider& a, const BoxCollider& b);
    // The body that a collider belongs to: the nearest Rigidbody at or above it.
    static Rigidbody* body_of(const BoxCollider& c);

    // The nearest solid thing of the static world on the segment from `from` to `to`, as a
    // fraction of its length (1 when nothing is hit).
    float cast_static(Vec3 from, Vec3 to) const;

    uint64_t steps() const { return steps_; }
    // Every body of the scene, in the order they came.
    const std::vector<Rigidbody*>& bodies() const { return bodies_; }
    // Whether any body's moving part (a fork, an arm, a boom) moved in the last step.
    bool parts_moving() const { return parts_moving_; }

private:
    struct Impl;
    // The engine layer's bridge functions (bullet_bridge.h) reach the world's inside through it.
    friend struct PhysicsInternals;
    struct Pair {
        BoxCollider* trigger;
        Rigidbody* body;
        // Scene order, not addresses: the events of one step come in the same order every run.
        bool operator<(const Pair& o) const;
        bool operator==(const Pair& o) const = default;
    };
    static bool usable(const BoxCollider& c);
    // Whether any of the body's solid boxes overlaps the trigger; with usable_only false, the
    // hidden and disabled ones count too.
    bool body_overlaps(BoxCollider& trigger, Rigidbody& body, bool usable_only = true) const;
    Rigidbody* cached_body(BoxCollider& c) const;
    // Each body brought to where game code left its object, in four steps (physics_world.cpp):
    // its compound made again when its set of boxes changed, its parts followed as they move (a
    // tool part stopped short of the static world), its state settled (in the world, frozen or
    // not), and its pose and settings taken from its object.
    void sync_bodies();
    // The static boxes, trigger volumes and each body's boxes, gathered again only after a
    // component came or went.
    void refresh_membership();
    void sync_statics();
    void write_back();
    void dispatch_triggers();

    struct Collision;
    std::unique_ptr<Collision> collision_;  // outlives every world made on it
    std::unique_ptr<Impl> impl_;
    std::vector<Rigidbody*> bodies_;
    std::vector<BoxCollider*> colliders_;
    std::vector<Pair> current_;  // sorted
    std::vector<Pair> next_;
    std::vector<Pair> exits_;
    std::vector<Pair> enters_;
    uint64_t steps_ = 0;
    uint32_t next_order_ = 0;
    bool statics_empty_ = true;
    bool statics_dirty_ = true;
    std::vector<BoxCollider*> static_boxes_;
    std::vector<BoxCollider*> triggers_;
    bool parts_moving_ = false;
};

}  // namespace platform
