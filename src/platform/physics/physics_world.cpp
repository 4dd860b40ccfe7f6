#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/rigidbody.h"

namespace platform {

namespace {

btTransform pose_of(const Transform& t) {
    return btTransform(to_bt(t.rotation()), to_bt(t.position()));
}

struct Obb {
    Vec3 c;
    Vec3 axis[3];
    Vec3 half;
    float r = 0;  // radius of the bounding sphere
};

// Which objects lie between a part and its body, and their own local versions: unchanged while
// the part keeps its place on the body, however the body moves.
uint64_t chain_signature(const GameObject& part, const GameObject& body) {
    uint64_t h = 1469598103934665603ull;
    for (const GameObject* g = &part; g && g != &body; g = g->parent()) {
        h = (h ^ g->transform().local_version()) * 1099511628211ull;
        h = (h ^ reinterpret_cast<uintptr_t>(g)) * 1099511628211ull;
    }
    return h;
}

Obb obb_of(const BoxCollider& b, float shrink = 0) {
    const Transform& t = b.game_object().transform();
    const Quat r = t.rotation();
    const Vec3 s = glm::abs(t.lossy_scale());
    Obb o;
    o.c = t.transform_point(b.center);
    o.axis[0] = r * Vec3{1, 0, 0};
    o.axis[1] = r * Vec3{0, 1, 0};
    o.axis[2] = r * Vec3{0, 0, 1};
    o.half = glm::max(glm::abs(b.size) * s * 0.5f - shrink, Vec3(0.001f));
    o.r = glm::length(o.half);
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
    // Boxes further apart than their bounding spheres reach cannot touch.
    const float reach = a.r + b.r;
    if (glm::dot(d, d) > reach * reach * 1.0001f + 1e-6f) return false;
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

// How deep two boxes sink into each other: the least overlap along the separating-axis test's
// axes, 0 when they are apart.
float penetration(const Obb& a, const Obb& b) {
    const Vec3 d = b.c - a.c;
    const float reach = a.r + b.r;
    if (glm::dot(d, d) > reach * reach) return 0;
    float depth = 1e30f;
    auto axis = [&](Vec3 l) {
        const float len2 = glm::dot(l, l);
        if (len2 < 1e-8f) return true;
        l /= std::sqrt(len2);
        const float overlap = radius_on(a, l) + radius_on(b, l) - std::abs(glm::dot(d, l));
        if (overlap <= 0) return false;
        depth = std::min(depth, overlap);
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!axis(a.axis[i]) || !axis(b.axis[i])) return 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!axis(glm::cross(a.axis[i], b.axis[j]))) return 0;
    return depth;
}

// Whether a pose is still the one last written, allowing for the rounding of a write and a read
// (a hundredth of a millimetre, a fifth of a degree): nobody teleports a body by less.
bool same_pose(Vec3 p, Quat q, Vec3 p2, Quat q2) {
    const Vec3 d = p - p2;
    return glm::dot(d, d) < 1e-10f && std::abs(glm::dot(q, q2)) > 1 - 2e-6f;
}

// Whether two part poses differ by less than rounding (a body moved as a whole recomputes its
// parts' relative poses with a little float noise).
bool near(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-8f &&
           std::abs(a.getRotation().dot(b.getRotation())) > 1 - 2e-6f;
}

// Bullet rounds a box's corners by its collision margin, outside the box it is given: the
// margin comes off the dimensions so that the solid box is exactly the collider's size.
void size_box(btBoxShape& shape, Vec3 half) {
    const float margin = std::min(0.04f, 0.5f * std::min(half.x, std::min(half.y, half.z)));
    shape.setMargin(margin);
    shape.setImplicitShapeDimensions(to_bt(half - Vec3(margin)));
}

// A moving body's mass, with the inertia of its shape as it stands now.
void give_mass(PhysicsBody& pb) {
    // Its own mass and whatever load it carries now.
    const float mass = pb.owner->total_mass();
    pb.mass_given = mass;
    btVector3 inertia(0, 0, 0);
    if (pb.compound->getNumChildShapes() > 0 && mass > 0)
        pb.compound->calculateLocalInertia(mass, inertia);
    pb.body->setMassProps(mass, inertia);
}

// How close a moving part may come to what stops it: it stops just short of touching, so a
// bucket set down on the ground never props its own machine up.
constexpr float kToolSkin = -0.03f;
// How deep into the skin a part sliding along a surface may go, and how steeply.
constexpr float kSlideDepth = 0.04f;
constexpr float kSlideSlope = 0.1f;

}  // namespace

// A solid box with no body above it: part of the static world. It follows its object when
// game code moves it (a barrier boom, a crane arm).
struct StaticBox {
    BoxCollider* collider = nullptr;
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> body;
    bool in_world = false;
    Vec3 pos{0, 0, 0};
    Quat rot{1, 0, 0, 0};
    Vec3 half{0, 0, 0};
    uint32_t version = 0;
    Vec3 center{0, 0, 0};
    Vec3 size{0, 0, 0};
    Obb obb;  // where the box is, for the tool-stop test
};

// A collider's box where it was last seen, made again only once its pose or size changed.
struct CachedObb {
    const BoxCollider* box = nullptr;
    uint32_t version = 0;
    Vec3 center{0, 0, 0};
    Vec3 size{0, 0, 0};
    Obb obb;

    const Obb& of(const BoxCollider& c) {
        const uint32_t v = c.game_object().transform().world_version();
        if (box != &c || version != v || center != c.center || size != c.size) {
            box = &c;
            version = v;
            center = c.center;
            size = c.size;
            obb = obb_of(c);
        }
        return obb;
    }
};

// Bullet's collision set-up and its memory pools, made once for the whole run: filling the
// pools anew at every scene load was a good part of a load's time.
struct PhysicsWorld::Collision {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
};

struct PhysicsWorld::Impl {
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    explicit Impl(Collision& c) : world(&c.dispatcher, &broadphase, &solver, &c.config) {
        world.setGravity(btVector3(0, kGravity, 0));
        // Only moving bodies get their bounds again each step; a static box that game code
        // moves, a teleported body and a changed shape update theirs where that happens.
        world.setForceUpdateAllAabbs(false);
    }
    std::vector<std::unique_ptr<PhysicsBody>> bodies;
    std::vector<std::unique_ptr<StaticBox>> statics;
    // Scratch lists kept between steps so that a steady step allocates nothing.
    std::vector<std::vector<BoxCollider*>> boxes_of_body;
    std::vector<std::vector<BoxCollider*>> candidates;  // every solid box of each body
    std::vector<CachedObb> trigger_boxes;               // beside triggers_, same order
    std::vector<std::vector<Obb>> obbs_of_body;
    std::vector<Obb> sphere_of_body;
    std::vector<char> obbs_made;
    std::vector<std::vector<CachedObb>> obb_cache;
    std::vector<std::pair<Vec3, Quat>> chain;
    std::vector<float> depths_from, depths_to;  // a moving part's depth in each thing it meets

    ~Impl() {
        for (auto& b : bodies) unjoin(*b);
        for (auto& b : bodies) take_out(*b);
        for (auto& s : statics)
            if (s->in_world) world.removeRigidBody(s->body.get());
    }

    // The one place a body's state changes. Leaving the world takes its joints and its
    // vehicle's rays out with it. Entering, or changing between moving and frozen, sets
    // Bullet's mass and flags for the new state; `at_rest` zeroes the velocities and `at`, when
    // given, places the body, both before it goes in, so that the broadphase finds it there.
    void move_body(PhysicsBody& b, BodyState to, bool at_rest = false,
                   const btTransform* at = nullptr) {
        if (b.state == to) return;
        if (b.in_world()) leave(b);
        b.state = to;
        if (!b.in_world()) return;
        set_mode(b, to == BodyState::Frozen);
        if (at_rest) {
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
        }
        if (at) {
            b.body->setWorldTransform(*at);
            b.motion->setWorldTransform(*at);
        }
        enter(b);
    }
    // The steps of a body's sync (PhysicsWorld::sync_bodies), in the order they are taken: the
    // first two say whether the body's shape changed, and `stops` whether there is anything
    // (a static world, another body) for a tool part to stop at.
    bool rebuild_compound(PhysicsBody& b, const std::vector<BoxCollider*>& boxes);
    bool place_parts(PhysicsBody& b, const btTransform& pose, bool rebuilt, bool stops);
    void stop_tool_part(PhysicsBody& b, BodyPart& part, const btTransform& pose);
    // How deep a moving part's box sinks into each thing that stops it, and whether the part
    // may move on its body (standing at `body`) from one pose on it to another.
    void part_depths(const PhysicsBody& self, const Obb& box, std::vector<float>& out) const;
    bool part_may_move(const PhysicsBody& self, const BoxCollider& c, const btTransform& body,
                       const btTransform& from, const btTransform& to);
    void settle(PhysicsBody& b, const btTransform& pose);
    void sync_pose(PhysicsBody& b, const btTransform& pose, bool shape_changed);

    // Out of the world until the next step puts it back; a body never yet in stays new.
    void take_out(PhysicsBody& b) {
        if (b.in_world()) move_body(b, BodyState::Out);
    }
    // Wakes the sleeping bodies whose bounds reach into the box from lo to hi: a static box
    // that game code moved may have left one standing on nothing, or be pushing into it. A
    // vehicle stands on its wheel rays, below its own bounds: the box reaches up that far.
    void wake_near(const btVector3& lo, const btVector3& hi) {
        const btVector3 skin(0.1f, 2.0f, 0.1f);
        for (auto& o : bodies) {
            if (!o->in_world() || o->body->isActive()) continue;
            const btBroadphaseProxy& p = *o->body->getBroadphaseHandle();
            if (TestAabbAgainstAabb2(lo - skin, hi + skin, p.m_aabbMin, p.m_aabbMax))
                o->body->activate(true);
        }
    }
    // Bullet's side of moving and frozen: a frozen body has no mass and is never put to sleep.
    void set_mode(PhysicsBody& b, bool frozen) {
        btRigidBody& body = *b.body;
        if (frozen) {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setCollisionFlags(body.getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setActivationState(DISABLE_DEACTIVATION);
        } else {
            give_mass(b);
            body.setCollisionFlags(body.getCollisionFlags() &
                                   ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0);
        }
        body.updateInertiaTensor();
    }
    void enter(PhysicsBody& b) {
        // A frozen body neither falls onto nor is pushed by the static world: its pairs with
        // it are never made.
        const int mask = b.frozen() ? collision_group::kVehicle | collision_group::kLoad |
                                          collision_group::kWheelRay
                                    : collision_group::kSolid | collision_group::kWheelRay;
        world.addRigidBody(b.body.get(), b.group, mask);
        // A frozen vehicle's wheels have nothing to do: its rays are not cast.
        if (b.action && !b.frozen()) world.addAction(b.action.get());
        for (auto& o : bodies) join(*o);
    }
    void leave(PhysicsBody& b) {
        for (auto& o : bodies)
            if (o.get() == &b || o->joint_to == &b) unjoin(*o);
        if (b.action) world.removeAction(b.action.get());
        world.removeRigidBody(b.body.get());
    }
    // A joint is in the world exactly while both of its bodies are.
    void join(PhysicsBody& b) {
        if (!b.joint || b.joint_in_world || !b.in_world() || !b.joint_to->in_world()) return;
        world.addConstraint(b.joint.get(), true);
        b.joint_in_world = true;
    }
    void unjoin(PhysicsBody& b) {
        if (!b.joint_in_world) return;
        world.removeConstraint(b.joint.get());
        b.joint_in_world = false;
    }
    // Before a body goes for good: the joints that lead to it go with it.
    void forget(PhysicsBody& b) {
        take_out(b);
        for (auto& o : bodies)
            if (o->joint_to == &b) {
                unjoin(*o);
                o->joint.reset();
                o->joint_to = nullptr;
            }
    }
};

// How the bridge functions below reach the inside of the world and of its components.
struct PhysicsInternals {
    static PhysicsWorld::Impl& of(PhysicsWorld& w) { return *w.impl_; }
    static PhysicsBody*& native(Rigidbody& b) { return b.native_; }
};

btDiscreteDynamicsWorld& bullet_world(PhysicsWorld& w) { return PhysicsInternals::of(w).world; }

WorldContents contents(PhysicsWorld& w) {
    WorldContents out;
    for (auto& s : PhysicsInternals::of(w).statics)
        if (s->in_world) out.statics.push_back(s->body.get());
    for (auto& b : PhysicsInternals::of(w).bodies)
        if (b->in_world()) out.bodies.push_back(b.get());
    return out;
}

void set_joint(PhysicsWorld& w, PhysicsBody& b, PhysicsBody* to,
               std::unique_ptr<btTypedConstraint> joint) {
    PhysicsInternals::of(w).unjoin(b);
    b.joint = std::move(joint);
    b.joint_to = b.joint ? to : nullptr;
    PhysicsInternals::of(w).join(b);
}

bool PhysicsWorld::Pair::operator<(const Pair& o) const {
    if (trigger->physics_order_ != o.trigger->physics_order_)
        return trigger->physics_order_ < o.trigger->physics_order_;
    return body->physics_order_ < o.body->physics_order_;
}

PhysicsWorld::PhysicsWorld()
    : collision_(std::make_unique<Collision>()), impl_(std::make_unique<Impl>(*collision_)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::add(Rigidbody* b) {
    statics_dirty_ = true;
    if (std::find(bodies_.begin(), bodies_.end(), b) != bodies_.end()) return;
    b->physics_order_ = next_order_++;
    bodies_.push_back(b);
    for (auto* c : colliders_) c->body_cached_ = false;
}

void PhysicsWorld::remove(Rigidbody* b) {
    statics_dirty_ = true;
    std::erase(bodies_, b);
    std::erase_if(current_, [b](const Pair& p) { return p.body == b; });
    for (auto* c : colliders_)
        if (c->cached_body_ == b || !c->cached_body_) c->body_cached_ = false;
    if (b->native_) {
        impl_->forget(*b->native_);
        std::erase_if(impl_->bodies,
                      [b](const std::unique_ptr<PhysicsBody>& p) { return p->owner == b; });
        b->native_ = nullptr;
    }
}

void PhysicsWorld::add(BoxCollider* c) {
    statics_dirty_ = true;
    if (std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end()) return;
    c->physics_order_ = next_order_++;
    colliders_.push_back(c);
}

void PhysicsWorld::remove(BoxCollider* c) {
    statics_dirty_ = true;
    std::erase(colliders_, c);
    std::erase_if(current_, [c](const Pair& p) { return p.trigger == c; });
    if (c->native_) {
        if (c->native_->in_world) impl_->world.removeRigidBody(c->native_->body.get());
        std::erase_if(impl_->statics,
                      [c](const std::unique_ptr<StaticBox>& s) { return s->collider == c; });
        c->native_ = nullptr;
    }
    // A body built with this box rebuilds its shape at the next step.
    for (auto& b : impl_->bodies)
        for (auto& p : b->parts)
            if (p->collider == c) {
                p->collider = nullptr;
                b->parts_signature = ~0ull;
            }
}

void PhysicsWorld::clear() {
    statics_dirty_ = true;
    for (auto* b : bodies_) b->native_ = nullptr;
    for (auto* c : colliders_) c->native_ = nullptr;
    bodies_.clear();
    colliders_.clear();
    current_.clear();
    impl_.reset();  // the old world goes before the new one takes the shared pools
    impl_ = std::make_unique<Impl>(*collision_);
}

Rigidbody* PhysicsWorld::body_of(const BoxCollider& c) {
    for (const GameObject* o = &c.game_object(); o; o = o->parent())
        if (auto* b = o->find_component<Rigidbody>()) return b;
    return nullptr;
}

Rigidbody* PhysicsWorld::cached_body(BoxCollider& c) const {
    if (!c.body_cached_) {
        c.cached_body_ = body_of(c);
        c.body_cached_ = true;
    }
    return c.cached_body_;
}

bool PhysicsWorld::usable(const BoxCollider& c) {
    return c.enabled() && c.game_object().active_in_hierarchy();
}

bool PhysicsWorld::overlaps(const BoxCollider& a, const BoxCollider& b) {
    return obb_overlap(obb_of(a), obb_of(b));
}

bool PhysicsWorld::body_overlaps(BoxCollider& trigger, Rigidbody& body, bool usable_only) const {
    for (BoxCollider* c : colliders_) {
        if (c->is_trigger || (usable_only && !usable(*c))) continue;
        if (cached_body(*c) != &body || !trigger.senses_box(*c)) continue;
        if (overlaps(trigger, *c)) return true;
    }
    return false;
}

PhysicsBody* physics_body(PhysicsWorld& w, Rigidbody& b) {
    PhysicsBody*& native = PhysicsInternals::native(b);
    if (native) return native;
    if (!b.has_owner()) return nullptr;
    auto rec = std::make_unique<PhysicsBody>();
    rec->owner = &b;
    rec->compound = std::make_unique<btCompoundShape>(true, 4);
    rec->motion = std::make_unique<btDefaultMotionState>(pose_of(b.game_object().transform()));
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, rec->motion.get(), rec->compound.get());
    info.m_friction = b.friction;
    info.m_linearDamping = 0;  // our own drag law is applied instead
    info.m_angularDamping = 0;
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserPointer(&b);
    rec->parts_signature = ~0ull;
    native = rec.get();
    PhysicsInternals::of(w).bodies.push_back(std::move(rec));
    return native;
}

namespace {

// The part's local poses from its collider's object up to the body's object.
void read_chain(const BoxCollider& c, const GameObject& root,
                std::vector<std::pair<Vec3, Quat>>& out) {
    out.clear();
    for (const GameObject* o = &c.game_object(); o && o != &root; o = o->parent())
        out.emplace_back(o->transform().local_position, o->transform().local_rotation);
}

void write_chain(const BoxCollider& c, const GameObject& root,
                 const std::vector<std::pair<Vec3, Quat>>& poses) {
    size_t i = 0;
    for (const GameObject* o = &c.game_object(); o && o != &root && i < poses.size();
         o = o->parent(), ++i) {
        ObjectRef r = o->ref();
        r.set_local_position(poses[i].first);
        r.set_local_rotation(poses[i].second);
    }
}

bool chain_differs(const std::vector<std::pair<Vec3, Quat>>& a,
                   const std::vector<std::pair<Vec3, Quat>>& b) {
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_pose(a[i].first, a[i].second, b[i].first, b[i].second)) return true;
    return false;
}

}  // namespace

namespace {
btTransform collider_pose(const BoxCollider& c) {
    const Transform& ct = c.game_object().transform();
    return btTransform(to_bt(ct.rotation()), to_bt(ct.transform_point(c.center)));
}

Obb obb_at(const BoxCollider& c, const btTransform& pose, float shrink) {
    Obb o;
    const btMatrix3x3& m = pose.getBasis();
    o.c = from_bt(pose.getOrigin());
    for (int k = 0; k < 3; ++k) o.axis[k] = from_bt(m.getColumn(k));
    const Vec3 s = glm::abs(c.game_object().transform().lossy_scale());
    o.half = glm::max(glm::abs(c.size) * s * 0.5f - shrink, Vec3(0.001f));
    o.r = glm::length(o.half);
    return o;
}
}  // namespace

void PhysicsWorld::Impl::part_depths(const PhysicsBody& self, const Obb& box,
                                     std::vector<float>& out) const {
    // Everything a part stops at, in a fixed order: the static world and every other body.
    // Pressed on, even a light body would be pushed into the ground and lift the part's own
    // machine instead.
    out.clear();
    for (auto& s : statics) out.push_back(s->in_world ? penetration(box, s->obb) : 0);
    for (auto& o : bodies) {
        const bool counts = o.get() != &self && o->in_world();
        for (auto& p : o->parts) {
            const BoxCollider* c = p->collider;
            out.push_back(counts && c && usable(*c) ? penetration(box, obb_of(*c)) : 0);
        }
    }
}

bool PhysicsWorld::Impl::part_may_move(const PhysicsBody& self, const BoxCollider& c,
                                       const btTransform& body, const btTransform& from,
                                       const btTransform& to) {
    // A part may not sink deeper into anything it meets: it stops there, and one touching
    // something can always move out. Sliding along a surface it touches, it may go a little
    // deeper (never more than a centimetre into it), so that a boom swinging in its arc beside
    // a wall is not caught on it. A part that was already well inside something (the scene put
    // it there) moves freely through that, but into nothing else. The move is followed in
    // steps of a few centimetres, so that a fast part cannot jump through a thin wall.
    const Obb a = obb_at(c, body * from, kToolSkin);
    const Obb b = obb_at(c, body * to, kToolSkin);
    const float turn = from.getRotation().angleShortestPath(to.getRotation());
    const float travel = glm::length(b.c - a.c) + turn * a.r;
    const int steps = std::clamp(static_cast<int>(std::ceil(travel / 0.03f)), 1, 32);
    const float step = travel / static_cast<float>(steps);
    std::vector<float>& was = depths_from;
    std::vector<float>& now = depths_to;
    part_depths(self, a, was);
    for (int k = 1; k <= steps; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(steps);
        btTransform at;
        at.setOrigin(from.getOrigin().lerp(to.getOrigin(), f));
        at.setRotation(from.getRotation().slerp(to.getRotation(), f));
        part_depths(self, obb_at(c, body * at, kToolSkin), now);
        for (size_t i = 0; i < now.size(); ++i) {
            const float before = was[i];
            if (before > kSlideDepth) continue;  // inside it from the start
            const bool deeper = now[i] > before + 5e-5f;
            const bool sliding = now[i] <= kSlideDepth && now[i] - before <= kSlideSlope * step;
            if (deeper && !sliding) return false;
            was[i] = now[i];
        }
    }
    return true;
}

void PhysicsWorld::sync_bodies() {
    Impl& im = *impl_;
    auto& lists = im.boxes_of_body;
    if (lists.size() < bodies_.size()) lists.resize(bodies_.size());
    for (size_t i = 0; i < bodies_.size(); ++i) lists[i].clear();
    // Each body's solid boxes change only as components come and go; which of them are usable
    // (shown and enabled) is read every step.
    refresh_membership();
    for (size_t i = 0; i < bodies_.size(); ++i)
        for (BoxCollider* c : im.candidates[i])
            if (usable(*c)) lists[i].push_back(c);

    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody& rb = *bodies_[i];
        PhysicsBody* pb = physics_body(*this, rb);
        if (!pb) continue;
        if (!rb.is_active_and_enabled()) {
            im.take_out(*pb);
            pb->written = false;
            continue;
        }
        const Transform& t = rb.game_object().transform();
        const btTransform pose(to_bt(t.rotation()), to_bt(t.position()));
        const bool rebuilt = im.rebuild_compound(*pb, lists[i]);
        const bool shape_changed =
            im.place_parts(*pb, pose, rebuilt, !statics_empty_ || bodies_.size() > 1);
        im.settle(*pb, pose);
        im.sync_pose(*pb, pose, shape_changed);
    }
}

bool PhysicsWorld::Impl::rebuild_compound(PhysicsBody& pb, const std::vector<BoxCollider*>& boxes) {
    // Rebuilt when the set of boxes changed (a part shown or hidden).
    uint64_t sig = 1469598103934665603ull;
    for (BoxCollider* c : boxes) sig = (sig ^ reinterpret_cast<uintptr_t>(c)) * 1099511628211ull;
    sig ^= boxes.size();
    if (sig == pb.parts_signature) return false;
    take_out(pb);
    while (pb.compound->getNumChildShapes() > 0) pb.compound->removeChildShapeByIndex(0);
    pb.parts.clear();
    const GameObject& obj = pb.owner->game_object();
    for (BoxCollider* c : boxes) {
        auto part = std::make_unique<BodyPart>();
        part->collider = c;
        part->on_root = &c->game_object() == &obj;
        pb.parts.push_back(std::move(part));
    }
    pb.parts_signature = sig;
    return true;
}

bool PhysicsWorld::Impl::place_parts(PhysicsBody& pb, const btTransform& pose, bool rebuilt,
                                     bool stops) {
    // Follow the parts as game code moves them; a moving part stops where it would enter the
    // static world or another body.
    const Rigidbody& rb = *pb.owner;
    const GameObject& obj = rb.game_object();
    const Transform& t = obj.transform();
    const btTransform inv = pose.inverse();
    bool shape_changed = rebuilt;
    pb.parts_moved = false;
    const Vec3 body_scale = t.lossy_scale();
    for (size_t k = 0; k < pb.parts.size(); ++k) {
        BodyPart& part = *pb.parts[k];
        BoxCollider& c = *part.collider;
        // The part did not move on the body (whatever the body did): its place in the shape
        // stands.
        const uint64_t chain = chain_signature(c.game_object(), obj);
        if (!rebuilt && part.chain == chain && part.size == c.size && part.center == c.center &&
            part.body_scale == body_scale)
            continue;
        if (!part.on_root && stops) stop_tool_part(pb, part, pose);
        const Transform& ct = c.game_object().transform();
        const Vec3 half =
            glm::max(glm::abs(c.size) * glm::abs(ct.lossy_scale()) * 0.5f, Vec3(0.005f));
        const btTransform cw(to_bt(ct.rotation()), to_bt(ct.transform_point(c.center)));
        const btTransform local = inv * cw;
        if (rebuilt || half != part.half) {
            part.half = half;
            size_box(part.shape, half);
            part.shape.setLocalScaling(btVector3(1, 1, 1));
            shape_changed = true;
        }
        // Read again: a part that was stopped has been put back.
        part.chain = chain_signature(c.game_object(), obj);
        part.body_scale = body_scale;
        part.size = c.size;
        part.center = c.center;
        if (rebuilt) {
            part.local = local;
            pb.compound->addChildShape(local, &part.shape);
        } else if (!near(local, part.local)) {
            if (!part.on_root) pb.parts_moved = true;
            part.local = local;
            pb.compound->updateChildTransform(static_cast<int>(k), local, false);
            shape_changed = true;
        }
    }
    if (shape_changed) {
        pb.compound->recalculateLocalAabb();
        if (!rb.is_kinematic) give_mass(pb);
        pb.body->updateInertiaTensor();
    } else if (!rb.is_kinematic && pb.state == BodyState::Moving &&
               rb.total_mass() != pb.mass_given) {
        // A load taken on or set down.
        give_mass(pb);
        pb.body->updateInertiaTensor();
        pb.body->activate(true);
    }
    return shape_changed;
}

void PhysicsWorld::Impl::stop_tool_part(PhysicsBody& pb, BodyPart& part, const btTransform& pose) {
    BoxCollider& c = *part.collider;
    const GameObject& body = pb.owner->game_object();
    auto& chain = this->chain;
    read_chain(c, body, chain);
    const btTransform inv = pose.inverse();
    if (!part.clear_known) {
        // Where the scene put it stands, touching or not.
        part.clear_poses = chain;
        part.clear_known = true;
        part.accepted_local = inv * collider_pose(c);
        return;
    }
    // Where the part was last let go, nothing needs testing.
    if (!chain_differs(chain, part.clear_poses)) return;
    const btTransform wanted = inv * collider_pose(c);
    if (part_may_move(pb, c, pose, part.accepted_local, wanted)) {
        part.clear_poses = chain;
        part.accepted_local = wanted;
    } else {
        write_chain(c, body, part.clear_poses);
    }
}

void PhysicsWorld::Impl::settle(PhysicsBody& pb, const btTransform& pose) {
    // The component active and enabled: in the world, frozen while its flag says so.
    const BodyState want = pb.owner->is_kinematic ? BodyState::Frozen : BodyState::Moving;
    if (pb.state == want) return;
    // A body shown again, or frozen or let go, starts at rest; a new one keeps what a script
    // gave it before its first step.
    const bool at_rest = pb.state != BodyState::New || want == BodyState::Frozen;
    move_body(pb, want, at_rest, &pose);
    pb.written = false;
}

void PhysicsWorld::Impl::sync_pose(PhysicsBody& pb, const btTransform& pose, bool shape_changed) {
    const Rigidbody& rb = *pb.owner;
    const Transform& t = rb.game_object().transform();
    btRigidBody& body = *pb.body;
    if (rb.use_gravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(pb.frozen() ? btVector3(0, 0, 0) : world.getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.setAngularFactor(rb.freeze_rotation ? 0.0f : 1.0f);
    if (rb.freeze_rotation) body.setAngularVelocity(btVector3(0, 0, 0));

    const uint32_t version = t.world_version();
    if (pb.frozen()) {
        // Held where its object is.
        if (pb.kinematic_version != version || !pb.written) {
            body.setWorldTransform(pose);
            pb.motion->setWorldTransform(pose);
            pb.kinematic_version = version;
            pb.written = true;
        }
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        return;
    }
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    if (!pb.written || !same_pose(pos, rot, pb.written_pos, pb.written_rot)) {
        // Put somewhere by game code or a script: the body goes there and starts at rest.
        body.setWorldTransform(pose);
        pb.motion->setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        if (pb.written) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        body.activate(true);
        world.updateSingleAabb(&body);
        pb.written_pos = pos;
        pb.written_rot = rot;
        pb.written = true;
    } else if (shape_changed) {
        body.activate(true);
        world.updateSingleAabb(&body);
    }
}

void set_kinematic(PhysicsWorld& w, PhysicsBody& b, bool on) {
    if (b.in_world() && b.frozen() != on)
        PhysicsInternals::of(w).move_body(b, on ? BodyState::Frozen : BodyState::Moving);
}

void take_out(PhysicsWorld& w, PhysicsBody& b) { PhysicsInternals::of(w).take_out(b); }

void wake_bodies_near(PhysicsWorld& w, const btVector3& lo, const btVector3& hi) {
    PhysicsInternals::of(w).wake_near(lo, hi);
}

void PhysicsWorld::refresh_membership() {
    if (!statics_dirty_) return;
    Impl& im = *impl_;
    static_boxes_.clear();
    triggers_.clear();
    im.trigger_boxes.clear();
    if (im.candidates.size() < bodies_.size()) im.candidates.resize(bodies_.size());
    for (auto& c : im.candidates) c.clear();
    for (BoxCollider* c : colliders_) {
        if (c->is_trigger) {
            triggers_.push_back(c);
            continue;
        }
        Rigidbody* b = cached_body(*c);
        if (!b) {
            static_boxes_.push_back(c);
            continue;
        }
        for (size_t i = 0; i < bodies_.size(); ++i)
            if (bodies_[i] == b) {
                im.candidates[i].push_back(c);
                break;
            }
    }
    statics_dirty_ = false;
}

void PhysicsWorld::sync_statics() {
    Impl& im = *impl_;
    bool any = false;
    // Which boxes belong to the static world changes only as components come and go.
    refresh_membership();
    for (BoxCollider* c : static_boxes_) {
        if (!c->native_) {
            auto s = std::make_unique<StaticBox>();
            s->collider = c;
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &s->shape);
            info.m_friction = 0.9f;
            s->body = std::make_unique<btRigidBody>(info);
            s->body->setUserPointer(c);
            c->native_ = s.get();
            im.statics.push_back(std::move(s));
        }
        StaticBox& s = *c->native_;
        const bool on = usable(*c);
        if (!on) {
            if (s.in_world) im.world.removeRigidBody(s.body.get());
            s.in_world = false;
            continue;
        }
        any = true;
        const Transform& t = c->game_object().transform();
        // Most of the static world never moves: an unchanged pose and box need no work.
        const uint32_t version = t.world_version();
        if (s.in_world && version == s.version && c->center == s.center && c->size == s.size)
            continue;
        s.version = version;
        s.center = c->center;
        s.size = c->size;
        s.obb = obb_of(*c);
        const Vec3 pos = t.transform_point(c->center);
        const Quat rot = t.rotation();
        const Vec3 half =
            glm::max(glm::abs(c->size) * glm::abs(t.lossy_scale()) * 0.5f, Vec3(0.005f));
        const bool moved = !same_pose(pos, rot, s.pos, s.rot) || half != s.half;
        if (moved) {
            s.pos = pos;
            s.rot = rot;
            if (half != s.half) {
                s.half = half;
                size_box(s.shape, half);
            }
            s.body->setWorldTransform(btTransform(to_bt(rot), to_bt(pos)));
        }
        if (!s.in_world) {
            im.world.addRigidBody(s.body.get(), collision_group::kStatic,
                                  collision_group::kVehicle | collision_group::kLoad |
                                      collision_group::kWheelRay | collision_group::kCamera);
            s.in_world = true;
        } else if (moved) {
            const btBroadphaseProxy& proxy = *s.body->getBroadphaseHandle();
            btVector3 lo = proxy.m_aabbMin, hi = proxy.m_aabbMax;
            im.world.updateSingleAabb(s.body.get());
            lo.setMin(proxy.m_aabbMin);
            hi.setMax(proxy.m_aabbMax);
            im.wake_near(lo, hi);
        }
    }
    statics_empty_ = !any;
}

void PhysicsWorld::write_back() {
    for (Rigidbody* rb : bodies_) {
        PhysicsBody* pb = rb->native_;
        if (!pb || pb->state != BodyState::Moving) continue;
        btRigidBody& body = *pb->body;
        // Our drag law, in place of Bullet's own damping.
        const float k = 1.0f / (1.0f + rb->drag * kStep);
        const float ka = 1.0f / (1.0f + rb->angular_drag * kStep);
        body.setLinearVelocity(body.getLinearVelocity() * k);
        body.setAngularVelocity(body.getAngularVelocity() * ka);
        if (!body.isActive() && pb->written) continue;
        const btTransform& w = body.getWorldTransform();
        ObjectRef o = rb->game_object().ref();
        o.set_position(from_bt(w.getOrigin()));
        o.set_rotation(from_bt(w.getRotation()));
        pb->written_pos = rb->game_object().transform().position();
        pb->written_rot = rb->game_object().transform().rotation();
        pb->written = true;
    }
}

float PhysicsWorld::cast_static(Vec3 from, Vec3 to) const {
    RayHit hit;
    cast_ray(impl_->world, to_bt(from), to_bt(to), collision_group::kCamera,
             collision_group::kStatic, nullptr, hit);
    return hit.fraction;
}

void PhysicsWorld::step(float dt) {
    ++steps_;
    sync_statics();
    sync_bodies();
    parts_moving_ = false;
    for (auto& b : impl_->bodies)
        parts_moving_ = parts_moving_ || (b->in_world() && b->parts_moved);
    // A world whose bodies are all asleep has nothing to simulate; anything that could wake
    // one (input, a push, a teleport, a moved part or static box) has woken it above.
    bool awake = false;
    for (auto& b : impl_->bodies) awake = awake || (b->in_world() && b->body->isActive());
    if (awake) impl_->world.stepSimulation(dt, 0, dt);
    write_back();
    dispatch_triggers();
}

void PhysicsWorld::dispatch_triggers() {
    Impl& im = *impl_;
    // Every body's boxes where this step left them, made only for a body that some volume
    // comes near, and then once for all the volumes.
    auto& obbs = im.obbs_of_body;
    if (obbs.size() < bodies_.size()) obbs.resize(bodies_.size());
    if (im.obb_cache.size() < bodies_.size()) im.obb_cache.resize(bodies_.size());
    im.obbs_made.assign(bodies_.size(), 0);
    auto boxes_of = [&](size_t i) -> const std::vector<Obb>& {
        if (im.obbs_made[i]) return obbs[i];
        im.obbs_made[i] = 1;
        obbs[i].clear();
        if (i >= im.boxes_of_body.size()) return obbs[i];
        auto& cache = im.obb_cache[i];
        cache.resize(im.boxes_of_body[i].size());
        for (size_t k = 0; k < cache.size(); ++k)
            obbs[i].push_back(cache[k].of(*im.boxes_of_body[i][k]));
        return obbs[i];
    };
    // And a sphere round all of each body's boxes, so that a volume far from a body costs one
    // test, not one per box: from the bounds of its shape in the world, or else its boxes.
    auto& spheres = im.sphere_of_body;
    spheres.assign(bodies_.size(), Obb{});
    for (size_t i = 0; i < bodies_.size(); ++i) {
        const PhysicsBody* pb = bodies_[i]->native_;
        if (pb && pb->in_world() && pb->compound->getNumChildShapes() > 0) {
            btVector3 lo, hi;
            pb->compound->getAabb(pb->body->getWorldTransform(), lo, hi);
            spheres[i].c = from_bt((lo + hi) * 0.5f);
            spheres[i].r = (hi - lo).length() * 0.5f;
            continue;
        }
        const std::vector<Obb>& boxes = boxes_of(i);
        if (boxes.empty()) continue;
        Vec3 c{0, 0, 0};
        for (const Obb& o : boxes) c += o.c;
        c /= float(boxes.size());
        float r = 0;
        for (const Obb& o : boxes) r = std::max(r, glm::length(o.c - c) + o.r);
        spheres[i].c = c;
        spheres[i].r = r;
    }
    next_.clear();
    if (im.trigger_boxes.size() != triggers_.size()) im.trigger_boxes.assign(triggers_.size(), {});
    for (size_t k = 0; k < triggers_.size(); ++k) {
        BoxCollider* t = triggers_[k];
        if (!usable(*t)) continue;
        Rigidbody* own = cached_body(*t);
        // A volume that did not move keeps its box from the step before.
        const Obb& vol = im.trigger_boxes[k].of(*t);
        for (size_t i = 0; i < bodies_.size(); ++i) {
            Rigidbody* b = bodies_[i];
            if (b == own) continue;  // a body's own sensors do not trigger on it
            if (!b->is_active_and_enabled()) continue;
            const Vec3 d = spheres[i].c - vol.c;
            const float reach = spheres[i].r + vol.r;
            if (glm::dot(d, d) > reach * reach * 1.0001f + 1e-6f) continue;
            const std::vector<Obb>& boxes = boxes_of(i);
            for (size_t j = 0; j < boxes.size(); ++j)
                if (t->senses_box(*im.boxes_of_body[i][j]) && obb_overlap(vol, boxes[j])) {
                    next_.push_back({t, b});
                    break;
                }
        }
    }
    std::sort(next_.begin(), next_.end());

    exits_.clear();
    enters_.clear();
    std::set_difference(current_.begin(), current_.end(), next_.begin(), next_.end(),
                        std::back_inserter(exits_));
    // An overlap that ended only because some of the body's boxes were hidden or disabled did
    // not end by moving apart: like any disabled volume, those boxes send no exit.
    std::erase_if(exits_,
                  [this](const Pair& p) { return body_overlaps(*p.trigger, *p.body, false); });
    std::set_difference(next_.begin(), next_.end(), current_.begin(), current_.end(),
                        std::back_inserter(enters_));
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
    // Events may hide, show or remove things; walk copies of this step's lists.
    for (size_t i = 0; i < exits_.size(); ++i) deliver(exits_[i], false);
    for (size_t i = 0; i < enters_.size(); ++i) deliver(enters_[i], true);
}

}  // namespace platform
