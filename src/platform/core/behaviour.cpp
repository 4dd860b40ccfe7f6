/*
 * Ties a component to its owner object, its registered type and the host's scheduler. Sequences
 * and handlers given by name are looked up in the type, and starting one needs a current host and
 * an owner active in the hierarchy; otherwise the request is dropped without an error.
 */
#include "platform/core/behaviour.h"

#include "platform/core/game_object.h"
#include "platform/core/host.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"

namespace platform {

Behaviour::Behaviour() : anchor_(std::make_shared<ComponentAnchor>()) { anchor_->comp = this; }

// The anchor is shared and can outlive the component, so its pointer is cleared to keep holders
// from reaching freed memory.
Behaviour::~Behaviour() { anchor_->comp = nullptr; }

ObjectRef Behaviour::object() const { return owner_ ? owner_->ref() : ObjectRef{}; }

void Behaviour::attach(GameObject* owner, const ComponentType* type) {
    owner_ = owner;
    type_ = type;
    phases_ = type ? type->phases : kAllPhases;
}

void Behaviour::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The scene is told before the hooks run, and even when the object is hidden. The hooks
    // themselves wait for an active object, so enabling a component on a hidden one calls neither.
    if (owner_ && owner_->scene()) owner_->scene()->note_state(*this);
    if (owner_ && owner_->active_in_hierarchy()) {
        if (on)
            on_enable();
        else
            on_disable();
    }
}

void Behaviour::start_sequence(std::string_view name) {
    if (!type_ || !Host::has_current()) return;
    const SequenceFactory* f = type_->sequence(name);
    if (!f) return;
    start_sequence((*f)(*this));
}

void Behaviour::start_sequence(Sequence s) {
    if (!Host::has_current()) return;
    // A component whose object is not active cannot run sequences.
    if (!(owner_ && owner_->active_in_hierarchy())) return;
    Host::current().scheduler().start(*this, std::move(s));
}

void Behaviour::invoke_repeating(std::string_view name, float first, float period) {
    if (!type_ || !Host::has_current()) return;
    const HandlerDesc* h = type_->handler(name);
    if (!h || !(owner_ && owner_->active_in_hierarchy())) return;
    Host::current().scheduler().invoke_repeating(*this, std::string(name), h, first, period);
}

void Behaviour::cancel_invoke(std::string_view name) {
    if (!Host::has_current()) return;
    Host::current().scheduler().cancel_invoke(*this, name);
}

}  // namespace platform
