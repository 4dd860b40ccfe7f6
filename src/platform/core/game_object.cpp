/*
 * Objects form a tree in which a parent owns its children and components, and a change of active
 * state runs downwards from where it starts. Each object caches its state in active_in_hierarchy_,
 * which refresh_active derives from the parent's state and the object's own flag. Handles share
 * the anchor, so clearing its pointer in the destructor empties them all at once. Neither
 * add_child nor add_component sends on_enable; that comes from refresh_active.
 */
#include "platform/core/game_object.h"

#include "platform/core/host.h"
#include "platform/core/scene.h"

namespace platform {

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), anchor_(std::make_shared<ObjectAnchor>()) {
    anchor_->obj = this;
    transform_.set_owner(this);
}

GameObject::~GameObject() {
    anchor_->obj = nullptr;
    // Children first, so that handles to them read empty before their parent goes.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::add_child(std::unique_ptr<GameObject> child) {
    child->parent_ = this;
    child->scene_ = scene_;
    // Points into this object, so a GameObject must keep its address while it has children;
    // holding each one by unique_ptr ensures that.
    child->transform_.parent = &transform_;
    child->transform_.mark_changed();
    children_.push_back(std::move(child));
    if (scene_) scene_->mark_structure_changed();
    return children_.back().get();
}

Behaviour* GameObject::add_component(std::unique_ptr<Behaviour> c, const ComponentType* type) {
    c->attach(this, type);
    c->set_owner_active(active_in_hierarchy_);
    components_.push_back(std::move(c));
    if (scene_) scene_->mark_structure_changed();
    return components_.back().get();
}

void GameObject::set_active(bool on) {
    if (active_self_ == on) return;
    active_self_ = on;
    if (is_ui_ && Host::has_current()) Host::current().note_ui_visibility(*this, on);
    // A root has no parent to ask, so live_ takes that place: before the scene is live, only
    // active_self_ changes and no component is told.
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : live_);
}

void GameObject::refresh_active(bool parent_active) {
    const bool now = parent_active && active_self_;
    // An unchanged object ends the descent, as nothing below it can change either. A child
    // switched off itself thus stays untouched when its parent turns on.
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    // Every component of the object reads the new state before the first of them is told.
    for (auto& c : components_) {
        c->set_owner_active(now);
        if (scene_) scene_->note_state(*c);
    }
    if (now) {
        for (auto& c : components_)
            if (c->enabled()) c->on_enable();
        for (auto& ch : children_) ch->refresh_active(true);
    } else {
        // Leaving the active hierarchy stops every sequence on this object for good.
        for (auto& c : components_) {
            // Disabled components get the bump too, though on_disable goes only to enabled ones.
            c->bump_epoch();
            if (c->enabled()) c->on_disable();
        }
        for (auto& ch : children_) ch->refresh_active(false);
    }
}

void GameObject::notify_destroy() {
    for (auto& ch : children_) ch->notify_destroy();
    for (auto& c : components_) {
        c->bump_epoch();
        c->on_destroy();
    }
}

}  // namespace platform
