// Segment casts against the collision world. Boxes, and compounds made of boxes, are hit with
// a slab test in the box's own frame: every shape of this game is one of those, and Bullet's
// own ray test handles a box as a general convex shape (an iterative convex cast), which cost
// most of a step's time with a few vehicles' wheel rays. Other shapes still go through
// Bullet's test, so nothing is lost for them.
#include <cmath>
#include <vector>

#include "platform/physics/bullet_bridge.h"

namespace platform {

namespace {

// The entry of the segment p + t * d (t in [0, t_max]) into the box of half extents h centred
// at the origin: the parameter and the outward normal of the face it enters by. A segment that
// starts inside the box does not hit it, as with Bullet's own test, so a wheel whose ray starts
// inside a load is not thrown out of it.
bool slab(const btVector3& p, const btVector3& d, const btVector3& h, btScalar t_max,
          btScalar& t_hit, btVector3& normal) {
    btScalar t0 = 0, t1 = t_max;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (p[i] < -h[i] || p[i] > h[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar near_t = (-h[i] - p[i]) * inv;
        btScalar far_t = (h[i] - p[i]) * inv;
        btScalar s = -1;  // entering through the -h face
        if (near_t > far_t) {
            std::swap(near_t, far_t);
            s = 1;
        }
        if (near_t > t0) {
            t0 = near_t;
            axis = i;
            sign = s;
        }
        if (far_t < t1) t1 = far_t;
        if (t0 > t1) return false;
    }
    if (axis < 0) return false;
    t_hit = t0;
    normal.setValue(0, 0, 0);
    normal[axis] = sign;
    return true;
}

struct Caster : btBroadphaseRayCallback {
    btVector3 from, to, delta;
    int group, mask;
    const btCollisionObject* skip;
    RayHit& hit;
    bool found = false;
    btScalar length;

    Caster(const btVector3& a, const btVector3& b, int g, int m, const btCollisionObject* s,
           RayHit& h)
        : from(a), to(b), delta(b - a), group(g), mask(m), skip(s), hit(h) {
        length = delta.length();
        const btVector3 dir = length > 0 ? delta / length : btVector3(0, -1, 0);
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
        hit.fraction = 1;
    }

    // A box of the object at world pose `pose`: the segment is taken into its frame.
    void box(const btCollisionObject* object, const btTransform& pose, const btBoxShape& shape) {
        const btTransform inv = pose.inverse();
        const btVector3 p = inv(from);
        const btVector3 d = inv.getBasis() * delta;
        btScalar t;
        btVector3 n;
        if (!slab(p, d, shape.getHalfExtentsWithMargin(), hit.fraction, t, n)) return;
        if (found && t >= hit.fraction) return;
        found = true;
        hit.fraction = t;
        hit.object = object;
        hit.point = from + delta * t;
        hit.normal = pose.getBasis() * n;
        m_lambda_max = t * length;
    }

    void other(const btCollisionObject* object) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_closestHitFraction = hit.fraction;
        btTransform a, b;
        a.setIdentity();
        b.setIdentity();
        a.setOrigin(from);
        b.setOrigin(to);
        btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(object),
                                        object->getCollisionShape(), object->getWorldTransform(),
                                        cb);
        if (!cb.hasHit() || (found && cb.m_closestHitFraction >= hit.fraction)) return;
        found = true;
        hit.fraction = cb.m_closestHitFraction;
        hit.object = object;
        hit.point = cb.m_hitPointWorld;
        hit.normal = cb.m_hitNormalWorld.normalized();
        m_lambda_max = hit.fraction * length;
    }

    bool passes(const btBroadphaseProxy* proxy) const {
        return (proxy->m_collisionFilterGroup & mask) && (group & proxy->m_collisionFilterMask) &&
               proxy->m_clientObject != skip;
    }

    void test(const btCollisionObject* object) {
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box(object, pose, *static_cast<const btBoxShape*>(shape));
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = *static_cast<const btCompoundShape*>(shape);
            bool boxes_only = true;
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                boxes_only =
                    boxes_only && compound.getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE;
            if (!boxes_only) return other(object);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                box(object, pose * compound.getChildTransform(i),
                    *static_cast<const btBoxShape*>(compound.getChildShape(i)));
        } else {
            other(object);
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (passes(proxy)) test(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Collects the objects whose bounds touch a box and whose filter passes.
struct Gatherer : btBroadphaseAabbCallback {
    int group, mask;
    const btCollisionObject* skip;
    std::vector<const btCollisionObject*>& out;
    Gatherer(int g, int m, const btCollisionObject* s, std::vector<const btCollisionObject*>& o)
        : group(g), mask(m), skip(s), out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        if ((proxy->m_collisionFilterGroup & mask) && (group & proxy->m_collisionFilterMask) &&
            proxy->m_clientObject != skip)
            out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace

void gather_objects(btCollisionWorld& world, const btVector3& lo, const btVector3& hi, int group,
                    int mask, const btCollisionObject* skip,
                    std::vector<const btCollisionObject*>& out) {
    out.clear();
    Gatherer g(group, mask, skip, out);
    world.getBroadphase()->aabbTest(lo, hi, g);
}

bool cast_ray_among(const std::vector<const btCollisionObject*>& objects, const btVector3& from,
                    const btVector3& to, RayHit& hit) {
    Caster caster(from, to, 0, 0, nullptr, hit);
    for (const btCollisionObject* o : objects) caster.test(o);
    if (!caster.found) hit.object = nullptr;
    return caster.found;
}

bool cast_ray(btCollisionWorld& world, const btVector3& from, const btVector3& to, int group,
              int mask, const btCollisionObject* skip, RayHit& hit) {
    Caster caster(from, to, group, mask, skip, hit);
    world.getBroadphase()->rayTest(from, to, caster);
    if (!caster.found) hit.object = nullptr;
    return caster.found;
}

}  // namespace platform
