#pragma once
// What the tests that ram a machine at a level's points share: the point's volume, the
// machine's own solid boxes, a free start facing the point, and a player's steering at it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "harness.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"

namespace sw_test {

inline bool usable(const platform::BoxCollider& b) {
    return b.enabled() && b.game_object().active_in_hierarchy();
}

// The trigger volume on an object, or nothing.
inline platform::BoxCollider* volume_of(platform::GameObject& o) {
    for (auto& c : o.components())
        if (auto* b = dynamic_cast<platform::BoxCollider*>(c.get()); b && b->is_trigger) return b;
    return nullptr;
}

// The solid boxes of a body's own, on its object and the parts below it.
inline std::vector<platform::BoxCollider*> solid_boxes(platform::GameObject& root) {
    std::vector<platform::BoxCollider*> out;
    const platform::Rigidbody* own = root.find_component<platform::Rigidbody>();
    auto visit = [&](auto& self, platform::GameObject& g) -> void {
        for (auto& c : g.components())
            if (auto* b = dynamic_cast<platform::BoxCollider*>(c.get());
                b && !b->is_trigger && platform::PhysicsWorld::body_of(*b) == own)
                out.push_back(b);
        for (auto& ch : g.children()) self(self, *ch);
    };
    visit(visit, root);
    return out;
}

// Puts the machine 8 m out from the goal on the heading (further, up to 16 m, if that spot is
// taken by another solid box or refused by `allowed`), facing the goal. False when no spot is free.
inline bool place_facing(Harness& h, platform::ObjectRef machine,
                         const std::vector<platform::BoxCollider*>& mine, platform::Vec3 goal,
                         float heading, const std::function<bool(platform::Vec3)>& allowed = {}) {
    std::vector<platform::BoxCollider*> others;
    h.scene().for_each_object([&](platform::GameObject* g) {
        if (g == machine.ptr()) return;
        for (auto& c : g->components())
            if (auto* b = dynamic_cast<platform::BoxCollider*>(c.get());
                b && !b->is_trigger && usable(*b) &&
                std::find(mine.begin(), mine.end(), b) == mine.end())
                others.push_back(b);
    });
    const platform::Vec3 dir{std::sin(heading), 0, std::cos(heading)};
    for (float r = 8; r <= 16; r += 1) {
        const platform::Vec3 at{goal.x - dir.x * r, machine.position().y, goal.z - dir.z * r};
        if (allowed && !allowed(at)) continue;
        machine.set_position(at);
        machine.set_rotation(platform::euler(0, glm::degrees(heading), 0));
        bool free = true;
        for (platform::BoxCollider* m : mine)
            for (platform::BoxCollider* o : others)
                if (usable(*m) && platform::PhysicsWorld::overlaps(*m, *o)) free = false;
        if (free) return true;
    }
    return false;
}

// The steering a player gives to head at the goal: full lock from 25 degrees off.
inline float steer_at(const platform::VehicleController& vc, platform::Vec3 pos,
                      platform::Vec3 goal) {
    const platform::Vec3 fwd = vc.drive_forward();
    const float to_x = goal.x - pos.x, to_z = goal.z - pos.z;
    const float err = std::atan2(fwd.z * to_x - fwd.x * to_z, fwd.x * to_x + fwd.z * to_z);
    return std::clamp(glm::degrees(err) / 25.0f, -1.0f, 1.0f);
}

}  // namespace sw_test
