#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/transform.h"

namespace platform {

class Scene;
class Behaviour;
class ComponentType;

class GameObject {
public:
    GameObject(std::string name, Scene* scene);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Sets the own flag; components below get on_enable / on_disable as the object enters or
    // leaves the active hierarchy, and their sequences stop when it leaves.
    void set_active(bool on);

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* add_child(std::unique_ptr<GameObject> child);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }
    // The component becomes this object's; without its registered type the engine looks the
    // type up when the scene is installed.
    Behaviour* add_component(std::unique_ptr<Behaviour> c, const ComponentType* type = nullptr);
    template <class T>
    T* find_component() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }

    ObjectRef ref() const { return ObjectRef(anchor_); }
    Scene* scene() const { return scene_; }
    bool is_ui() const { return is_ui_; }
    void set_ui(bool ui) { is_ui_ = ui; }
    bool pending_destroy() const { return pending_destroy_; }
    // A root becomes live when its scene is activated; until then nothing below it is active.
    void set_live() { live_ = true; }
    void mark_destroy() { pending_destroy_ = true; }

    // Recomputes the cached hierarchy flag from the parent and propagates it; used when the
    // object is attached and when a flag above it changes.
    void refresh_active(bool parent_active);
    // Tells components of this subtree that the scene is going away.
    void notify_destroy();

private:
    std::string name_;
    std::string tag_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool is_ui_ = false;
    bool pending_destroy_ = false;
    bool live_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Behaviour>> components_;
    Transform transform_;
    std::shared_ptr<ObjectAnchor> anchor_;
};

}  // namespace platform

#include "platform/core/behaviour.h"

namespace platform {

template <class T>
Ref<T> ObjectRef::get() const {
    GameObject* o = ptr();
    if (!o) return {};
    T* c = o->find_component<T>();
    return c ? Ref<T>(c->anchor()) : Ref<T>{};
}

}  // namespace platform
