#pragma once
// Trigger events: after each fixed step, the overlaps between trigger volumes and bodies
// (all colliders of a body count as one) are compared with the last step's. A new overlap
// sends on_trigger_enter, an ended one on_trigger_exit: to the components of the body's
// object with the trigger's object as `other`, and to the components of the trigger's object
// with the body's object as `other`.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/handles.h"

namespace platform {

class Rigidbody;
class BoxCollider;
class GameObject;

class PhysicsWorld {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    void add(Rigidbody* b);
    void remove(Rigidbody* b);
    void add(BoxCollider* c);
    void remove(BoxCollider* c);
    void clear();

    // Advances the bodies by one fixed step and dispatches the trigger events.
    void step(float dt);
    // Whether two colliders' boxes overlap now (oriented-box test).
    static bool overlaps(const BoxCollider& a, const BoxCollider& b);
    // The body that a collider belongs to: the nearest Rigidbody at or above it.
    static Rigidbody* body_of(const BoxCollider& c);

    uint64_t steps() const { return steps_; }

private:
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

    std::vector<Rigidbody*> bodies_;
    std::vector<BoxCollider*> colliders_;
    std::vector<Pair> current_;  // sorted
    std::vector<Pair> next_;
    uint64_t steps_ = 0;
    uint32_t next_order_ = 0;
};

}  // namespace platform
