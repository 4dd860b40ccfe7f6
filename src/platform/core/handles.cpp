#include "platform/core/handles.h"

#include "platform/core/behaviour.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace platform {

// One list serves every component type, so a T used through an empty Ref must derive from
// Behaviour and be default constructible.
std::vector<std::unique_ptr<Behaviour>>& detail::stand_ins() {
    static std::vector<std::unique_ptr<Behaviour>> made;
    return made;
}

void sweep_stand_ins() { detail::stand_ins().clear(); }

namespace {
// name() and tag() return references, so the empty case needs a string that outlives the call.
const std::string kEmpty;
}

void ObjectRef::set_active(bool on) const {
    if (auto* o = ptr()) o->set_active(on);
}
bool ObjectRef::active_self() const { return ptr() && ptr()->active_self(); }
bool ObjectRef::active_in_hierarchy() const { return ptr() && ptr()->active_in_hierarchy(); }
const std::string& ObjectRef::name() const { return ptr() ? ptr()->name() : kEmpty; }
const std::string& ObjectRef::tag() const { return ptr() ? ptr()->tag() : kEmpty; }

ObjectRef ObjectRef::child(int i) const {
    auto* o = ptr();
    if (!o || i < 0 || i >= static_cast<int>(o->children().size())) return {};
    return o->children()[static_cast<size_t>(i)]->ref();
}
int ObjectRef::child_count() const {
    return ptr() ? static_cast<int>(ptr()->children().size()) : 0;
}
ObjectRef ObjectRef::parent() const {
    auto* o = ptr();
    return o && o->parent() ? o->parent()->ref() : ObjectRef{};
}

Vec3 ObjectRef::position() const { return ptr() ? ptr()->transform().position() : Vec3{0, 0, 0}; }
void ObjectRef::set_position(Vec3 p) const {
    if (auto* o = ptr()) o->transform().set_position(p);
}
Quat ObjectRef::rotation() const {
    // The identity rotation, so up() and forward() of an empty handle still give the plain axes
    // (0,1,0) and (0,0,1).
    return ptr() ? ptr()->transform().rotation() : Quat{1, 0, 0, 0};
}
void ObjectRef::set_rotation(Quat q) const {
    if (auto* o = ptr()) o->transform().set_rotation(q);
}
Vec3 ObjectRef::local_position() const {
    return ptr() ? ptr()->transform().local_position : Vec3{0, 0, 0};
}
void ObjectRef::set_local_position(Vec3 p) const {
    if (auto* o = ptr()) o->transform().local_position = p;
}
Quat ObjectRef::local_rotation() const {
    return ptr() ? ptr()->transform().local_rotation : Quat{1, 0, 0, 0};
}
void ObjectRef::set_local_rotation(Quat q) const {
    if (auto* o = ptr()) o->transform().local_rotation = glm::normalize(q);
}
Vec3 ObjectRef::local_scale() const {
    return ptr() ? ptr()->transform().local_scale : Vec3{0, 0, 0};
}
Vec3 ObjectRef::euler_angles() const {
    return ptr() ? euler_angles_of(ptr()->transform().rotation()) : Vec3{0, 0, 0};
}
void ObjectRef::rotate_local(Vec3 e) const {
    if (auto* o = ptr()) {
        auto& t = o->transform();
        // Multiplying on the right turns about the object's own axes. Normalizing each time keeps
        // rounding errors from building up over many small turns.
        t.local_rotation = glm::normalize(t.local_rotation * euler(e));
    }
}
void ObjectRef::translate_local(Vec3 v) const {
    if (auto* o = ptr()) {
        auto& t = o->transform();
        // An object at (2,0,0) turned 90 degrees about y and moved by (0,0,3) ends at (5,0,0).
        t.set_position(t.position() + t.rotation() * v);
    }
}
Vec3 ObjectRef::up() const { return rotation() * Vec3{0, 1, 0}; }
Vec3 ObjectRef::forward() const { return rotation() * Vec3{0, 0, 1}; }

void ObjectRef::copy_world_pose_from(const ObjectRef& src) const {
    if (!ptr() || !src) return;
    set_position(src.position());
    set_rotation(src.rotation());
}

bool ObjectRef::is_being_destroyed() const { return ptr() && ptr()->pending_destroy(); }

void ObjectRef::destroy() const {
    // Only files a request with the scene; an object that has no scene is left as it is.
    if (auto* o = ptr(); o && o->scene()) o->scene()->request_destroy(o);
}

}  // namespace platform
