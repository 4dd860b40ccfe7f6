#pragma once
#include <cstdint>

#include "platform/core/math.h"

namespace platform {

class GameObject;
class Transform;

// A local value of a transform. Replacing it (=, +=, -=, *=, /=) tells the transform, which
// then refreshes the world pose of itself and everything below on the next read. Write whole
// values: a write to one component in place (`.y = 2`) goes unseen. A copy is a plain value
// that belongs to no transform.
template <class V>
class TrackedValue : public V {
public:
    TrackedValue(const V& v, Transform* owner) : V(v), owner_(owner) {}
    TrackedValue(const TrackedValue& o) : V(o), owner_(nullptr) {}
    TrackedValue& operator=(const TrackedValue& o) { return assign(o); }
    TrackedValue& operator=(const V& v) { return assign(v); }
    template <class U>
    TrackedValue& operator+=(const U& u);
    template <class U>
    TrackedValue& operator-=(const U& u);
    template <class U>
    TrackedValue& operator*=(const U& u);
    template <class U>
    TrackedValue& operator/=(const U& u);

private:
    TrackedValue& assign(const V& v);
    void changed();

    Transform* owner_;
};

// Local pose of an object relative to its parent. World values are cached: a change to this
// transform or to one above it marks the subtree, and the next read recomputes once, so deep
// hierarchies read their poses in constant time however often they are asked.
class Transform {
public:
    Transform() = default;
    // Copies the pose and parent, not the place in a hierarchy of objects.
    Transform(const Transform& o);
    Transform& operator=(const Transform& o);

    TrackedValue<Vec3> local_position{Vec3{0, 0, 0}, this};
    TrackedValue<Quat> local_rotation{Quat{1, 0, 0, 0}, this};
    TrackedValue<Vec3> local_scale{Vec3{1, 1, 1}, this};

    const Transform* parent = nullptr;

    Vec3 position() const {
        refresh();
        return world_position_;
    }
    Quat rotation() const {
        refresh();
        return world_rotation_;
    }
    Vec3 lossy_scale() const {
        refresh();
        return world_scale_;
    }
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    // A point in this object's local space, in world space.
    Vec3 transform_point(Vec3 local) const {
        refresh();
        return world_position_ + world_rotation_ * (world_scale_ * local);
    }

    // Changes each time the world pose is recomputed after a change here or above: a reader
    // that kept the last version it saw can skip an unchanged pose.
    uint32_t world_version() const {
        refresh();
        return version_;
    }

    // The world pose of this transform and everything below must be recomputed; writes through
    // the local values and set_position / set_rotation call this themselves.
    void mark_changed() {
        ++local_version_;
        invalidate();
    }
    // Changes each time this transform's own values change, not when something above it
    // moves: a reader can tell a part moved on its body from the body moving.
    uint32_t local_version() const { return local_version_; }
    // Engine bookkeeping: the object whose children this transform's changes reach.
    void set_owner(GameObject* o) { owner_ = o; }

private:
    void refresh() const {
#ifndef NDEBUG
        check_unchanged();
#endif
        // A parent assigned directly (not through add_child) counts as a change too.
        if (parent != seen_parent_) invalidate();
        if (dirty_) recompute();
    }
    void invalidate() const;
    void recompute() const;
#ifndef NDEBUG
    // Catches a local value written in place behind the cache's back, which would otherwise
    // read back a stale pose.
    void check_unchanged() const;
    mutable Vec3 seen_position_{0, 0, 0};
    mutable Quat seen_rotation_{1, 0, 0, 0};
    mutable Vec3 seen_scale_{1, 1, 1};
#endif

    mutable Vec3 world_position_{0, 0, 0};
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable Vec3 world_scale_{1, 1, 1};
    mutable const Transform* seen_parent_ = nullptr;
    mutable bool dirty_ = true;
    mutable uint32_t version_ = 0;
    uint32_t local_version_ = 0;
    GameObject* owner_ = nullptr;
};

template <class V>
TrackedValue<V>& TrackedValue<V>::assign(const V& v) {
    V::operator=(v);
    changed();
    return *this;
}

template <class V>
void TrackedValue<V>::changed() {
    if (owner_) owner_->mark_changed();
}

template <class V>
template <class U>
TrackedValue<V>& TrackedValue<V>::operator+=(const U& u) {
    V::operator+=(u);
    changed();
    return *this;
}

template <class V>
template <class U>
TrackedValue<V>& TrackedValue<V>::operator-=(const U& u) {
    V::operator-=(u);
    changed();
    return *this;
}

template <class V>
template <class U>
TrackedValue<V>& TrackedValue<V>::operator*=(const U& u) {
    V::operator*=(u);
    changed();
    return *this;
}

template <class V>
template <class U>
TrackedValue<V>& TrackedValue<V>::operator/=(const U& u) {
    V::operator/=(u);
    changed();
    return *this;
}

}  // namespace platform
