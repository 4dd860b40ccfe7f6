#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/rigidbody.h"

namespace platform {

bool PhysicsWorld::Pair::operator<(const Pair& o) const {
    if (trigger->physics_order != o.trigger->physics_order)
        return trigger->physics_order < o.trigger->physics_order;
    return body->physics_order < o.body->physics_order;
}

void PhysicsWorld::add(Rigidbody* b) {
    if (std::find(bodies_.begin(), bodies_.end(), b) != bodies_.end()) return;
    b->physics_order = next_order_++;
    bodies_.push_back(b);
}
void PhysicsWorld::remove(Rigidbody* b) {
    std::erase(bodies_, b);
    std::erase_if(current_, [b](const Pair& p) { return p.body == b; });
    for (auto* c : colliders_)
        if (c->cached_body == b) c->body_cached = false;
}
void PhysicsWorld::add(BoxCollider* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end()) return;
    c->physics_order = next_order_++;
    colliders_.push_back(c);
}
void PhysicsWorld::remove(BoxCollider* c) {
    std::erase(colliders_, c);
    std::erase_if(current_, [c](const Pair& p) { return p.trigger == c; });
}
void PhysicsWorld::clear() {
    bodies_.clear();
    colliders_.clear();
    current_.clear();
}

Rigidbody* PhysicsWorld::body_of(const BoxCollider& c) {
    for (const GameObject* o = &c.game_object(); o; o = o->parent())
        if (auto* b = o->find_component<Rigidbody>()) return b;
    return nullptr;
}

bool PhysicsWorld::usable(const BoxCollider& c) {
    return c.enabled() && c.game_object().active_in_hierarchy();
}

namespace {
struct Obb {
    Vec3 c;
    Vec3 axis[3];
    Vec3 half;
};

Obb obb_of(const BoxCollider& b) {
    const Transform& t = b.game_object().transform();
    const Quat r = t.rotation();
    const Vec3 s = glm::abs(t.lossy_scale());
    Obb o;
    o.c = t.transform_point(b.center);
    o.axis[0] = r * Vec3{1, 0, 0};
    o.axis[1] = r * Vec3{0, 1, 0};
    o.axis[2] = r * Vec3{0, 0, 1};
    o.half = glm::abs(b.size) * s * 0.5f;
    return o;
}

float radius_on(const Obb& o, Vec3 l) {
    return o.half.x * std::abs(glm::dot(o.axis[0], l)) +
           o.half.y * std::abs(glm::dot(o.axis[1], l)) +
           o.half.z * std::abs(glm::dot(o.axis[2], l));
}

// Separating-axis test over the 15 candidate axes of two boxes. Touching faces count as an
// overlap, so a vehicle put exactly against a volume still enters it.
bool obb_overlap(const Obb& a, const Obb& b) {
    const Vec3 d = b.c - a.c;
    auto separated = [&](Vec3 l) {
        const float len2 = glm::dot(l, l);
        if (len2 < 1e-10f) return false;
        return std::abs(glm::dot(d, l)) >
               radius_on(a, l) + radius_on(b, l) + 1e-5f * std::sqrt(len2);
    };
    for (int i = 0; i < 3; ++i)
        if (separated(a.axis[i]) || separated(b.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(glm::cross(a.axis[i], b.axis[j]))) return false;
    return true;
}
}  // namespace

bool PhysicsWorld::overlaps(const BoxCollider& a, const BoxCollider& b) {
    return obb_overlap(obb_of(a), obb_of(b));
}

bool PhysicsWorld::body_overlaps(BoxCollider& trigger, Rigidbody& body, bool usable_only) const {
    for (BoxCollider* c : colliders_) {
        if (c->is_trigger || (usable_only && !usable(*c))) continue;
        if (!c->body_cached) {
            c->cached_body = body_of(*c);
            c->body_cached = true;
        }
        if (c->cached_body != &body) continue;
        if (overlaps(trigger, *c)) return true;
    }
    return false;
}

void PhysicsWorld::step(float dt) {
    ++steps_;
    (void)dt;
    next_.clear();
    for (BoxCollider* t : colliders_) {
        if (!t->is_trigger || !usable(*t)) continue;
        if (!t->body_cached) {
            t->cached_body = body_of(*t);
            t->body_cached = true;
        }
        for (Rigidbody* b : bodies_) {
            if (b == t->cached_body) continue;  // a body's own sensors do not trigger on it
            if (!b->is_active_and_enabled()) continue;
            if (body_overlaps(*t, *b)) next_.push_back({t, b});
        }
    }
    std::sort(next_.begin(), next_.end());

    std::vector<Pair> exits, enters;
    std::set_difference(current_.begin(), current_.end(), next_.begin(), next_.end(),
                        std::back_inserter(exits));
    // An overlap that ended only because some of the body's boxes were hidden or disabled did
    // not end by moving apart: like any disabled volume, those boxes send no exit.
    std::erase_if(exits,
                  [this](const Pair& p) { return body_overlaps(*p.trigger, *p.body, false); });
    std::set_difference(next_.begin(), next_.end(), current_.begin(), current_.end(),
                        std::back_inserter(enters));
    current_.swap(next_);

    // Delivers one event; drops it once its trigger or body has been hidden or disabled.
    auto deliver = [this](const Pair& p, bool enter) {
        auto still = [&] {
            return std::find(colliders_.begin(), colliders_.end(), p.trigger) != colliders_.end() &&
                   std::find(bodies_.begin(), bodies_.end(), p.body) != bodies_.end() &&
                   usable(*p.trigger) && p.body->is_active_and_enabled();
        };
        if (!still()) return;
        GameObject& bo = p.body->game_object();
        GameObject& to = p.trigger->game_object();
        const ObjectRef body_ref = bo.ref();
        const ObjectRef trig_ref = to.ref();
        for (size_t i = 0; i < bo.components().size(); ++i) {
            if (!still()) return;
            Behaviour* c = bo.components()[i].get();
            if (!c->is_active_and_enabled()) continue;
            enter ? c->on_trigger_enter(trig_ref) : c->on_trigger_exit(trig_ref);
        }
        for (size_t i = 0; i < to.components().size(); ++i) {
            if (!still()) return;
            Behaviour* c = to.components()[i].get();
            if (!c->is_active_and_enabled()) continue;
            enter ? c->on_trigger_enter(body_ref) : c->on_trigger_exit(body_ref);
        }
    };
    for (const Pair& p : exits) deliver(p, false);
    for (const Pair& p : enters) deliver(p, true);
}

}  // namespace platform
