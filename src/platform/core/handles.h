#pragma once
// Weak handles. An ObjectRef or Ref<T> reads as empty once its target is destroyed; every
// operation on an empty handle does nothing and every query returns a neutral value. This is
// what lets game code skip null tests: a missing reference makes the step on it a no-op.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class GameObject;
class Behaviour;
template <class T>
class Ref;

struct ObjectAnchor {
    GameObject* obj = nullptr;
};
struct ComponentAnchor {
    Behaviour* comp = nullptr;
};

class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(std::shared_ptr<ObjectAnchor> a) : a_(std::move(a)) {}

    GameObject* ptr() const { return a_ ? a_->obj : nullptr; }
    explicit operator bool() const { return ptr() != nullptr; }
    bool operator==(const ObjectRef& o) const { return ptr() == o.ptr(); }

    // Visibility.
    void show() const { set_active(true); }
    void hide() const { set_active(false); }
    void set_active(bool on) const;
    bool active_self() const;
    bool active_in_hierarchy() const;

    // Identity.
    const std::string& name() const;
    const std::string& tag() const;
    bool compare_tag(std::string_view t) const { return ptr() && tag() == t; }

    // Hierarchy; an index out of range gives an empty handle.
    ObjectRef child(int i) const;
    int child_count() const;
    ObjectRef parent() const;

    // Transform.
    Vec3 position() const;
    void set_position(Vec3 p) const;
    Quat rotation() const;
    void set_rotation(Quat q) const;
    Vec3 local_position() const;
    void set_local_position(Vec3 p) const;
    Quat local_rotation() const;
    void set_local_rotation(Quat q) const;
    Vec3 local_scale() const;
    Vec3 euler_angles() const;
    // rotation := rotation * Euler(e)
    void rotate_local(Vec3 euler_deg) const;
    // world position += world rotation * v (unscaled)
    void translate_local(Vec3 v) const;
    Vec3 up() const;
    Vec3 forward() const;
    // Takes the world position, then the world rotation, of another object; an empty
    // source leaves this object where it is.
    void copy_world_pose_from(const ObjectRef& src) const;

    // The first component of type T on this object.
    template <class T>
    Ref<T> get() const;

    // Deferred removal at the end of the frame.
    void destroy() const;
    // Removal was asked for this frame (the object is still there until the frame ends).
    bool is_being_destroyed() const;

private:
    std::shared_ptr<ObjectAnchor> a_;
};

namespace detail {
// The stand-ins made since the last sweep.
std::vector<std::unique_ptr<Behaviour>>& stand_ins();
}  // namespace detail

// What an empty Ref<T> forwards to: a fresh default T for each access, so that a write through
// an empty handle is never read back, through that handle or any other. The stand-ins live
// until the engine sweeps them after the frame.
template <class T>
T& stand_in() {
    auto made = std::make_unique<T>();
    T& t = *made;
    detail::stand_ins().push_back(std::move(made));
    return t;
}
void sweep_stand_ins();

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(std::shared_ptr<ComponentAnchor> a) : a_(std::move(a)) {}
    template <class U>
    Ref(const Ref<U>& o) : a_(o.anchor()) {
        static_assert(std::is_base_of_v<T, U>);
    }

    T* ptr() const { return a_ && a_->comp ? static_cast<T*>(a_->comp) : nullptr; }
    explicit operator bool() const { return ptr() != nullptr; }
    bool operator==(const Ref& o) const { return ptr() == o.ptr(); }
    T* operator->() const {
        T* p = ptr();
        return p ? p : &stand_in<T>();
    }
    T& operator*() const { return *operator->(); }
    ObjectRef object() const;
    const std::shared_ptr<ComponentAnchor>& anchor() const { return a_; }

private:
    std::shared_ptr<ComponentAnchor> a_;
};

// An array field. An index out of range gives an empty handle.
template <class H>
class RefList {
public:
    RefList() = default;
    RefList(std::initializer_list<H> l) : items_(l) {}
    H operator[](int i) const {
        if (i < 0 || i >= static_cast<int>(items_.size())) return H{};
        return items_[static_cast<size_t>(i)];
    }
    int size() const { return static_cast<int>(items_.size()); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void push_back(H h) { items_.push_back(std::move(h)); }
    void clear() { items_.clear(); }
    std::vector<H>& items() { return items_; }

private:
    std::vector<H> items_;
};

}  // namespace platform
