#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/handles.h"
#include "platform/core/sequence.h"

namespace platform {

class GameObject;
class ComponentType;
struct PointerEvent;

// The frame's calls that go to a list of their own, kept current as components are enabled,
// disabled, shown, hidden and removed, so that a frame walks only the components it calls.
enum class Phase : uint8_t { Start, FixedUpdate, Update, LateUpdate, Pointer };
constexpr int kPhaseCount = 5;
constexpr uint8_t phase_bit(Phase p) { return static_cast<uint8_t>(1u << static_cast<int>(p)); }
constexpr uint8_t kAllPhases = (1u << kPhaseCount) - 1;

// Base of every component. Override only the hooks that are used.
class Behaviour {
public:
    Behaviour();
    virtual ~Behaviour();
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    // Once, before the first frame call, in the first frame the component is active.
    virtual void start() {}
    // Each time the object becomes active / inactive in the hierarchy.
    virtual void on_enable() {}
    virtual void on_disable() {}
    // Every frame while active, after physics and pointer events.
    virtual void update() {}
    // After every frame's updates and sequences.
    virtual void late_update() {}
    // Each fixed physics step, before its trigger events (engine components).
    virtual void fixed_update(float /*dt*/) {}
    // A trigger volume starts / stops overlapping: `other` is the trigger's object for the
    // body's components, and the body's object for the trigger's components.
    virtual void on_trigger_enter(ObjectRef /*other*/) {}
    virtual void on_trigger_exit(ObjectRef /*other*/) {}
    // Each pointer event of the frame.
    virtual void on_gui(const PointerEvent& /*e*/) {}
    // When removed, or when its scene is unloaded.
    virtual void on_destroy() {}

    ObjectRef object() const;
    GameObject& game_object() const { return *owner_; }
    bool has_owner() const { return owner_ != nullptr; }
    template <class T>
    Ref<T> get() const {
        return object().get<T>();
    }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool is_active_and_enabled() const { return enabled_ && owner_active_; }

    // Starts a new instance of a registered sequence, or of the given coroutine; it runs at
    // once up to its first wait.
    void start_sequence(std::string_view name);
    void start_sequence(Sequence s);
    // Calls a registered handler by name first seconds from now, then every period seconds.
    void invoke_repeating(std::string_view name, float first, float period);
    void cancel_invoke(std::string_view name);

    const ComponentType* type() const { return type_; }
    std::shared_ptr<ComponentAnchor> anchor() const { return anchor_; }
    template <class T>
    Ref<T> self() const {
        return Ref<T>(anchor_);
    }

    bool started() const { return started_; }
    // Moves on each time the component leaves the active hierarchy or goes: the sequences it
    // started before then are stopped.
    uint32_t epoch() const { return epoch_; }
    // Whether the frame makes this call to the component now.
    bool wants(Phase p) const {
        if (!is_active_and_enabled()) return false;
        if (p == Phase::Start) return !started_;
        return started_ && (phases_ & phase_bit(p));
    }

private:
    // The engine's bookkeeping, kept by the object that owns the component, the scene's call
    // lists and the frame.
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    void attach(GameObject* owner, const ComponentType* type);
    void mark_started() { started_ = true; }
    void bump_epoch() { ++epoch_; }
    // Mirrors the owner's active_in_hierarchy(); the owner keeps it current.
    void set_owner_active(bool on) { owner_active_ = on; }
    uint32_t order_index_ = UINT32_MAX;  // in the scene's call order
    uint8_t listed_ = 0;                 // the phases whose call lists hold it

    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool owner_active_ = false;
    // The frame calls this component's class overrides; all of them until its type is known.
    uint8_t phases_ = kAllPhases;
    uint32_t epoch_ = 0;
    std::shared_ptr<ComponentAnchor> anchor_;
};

template <class T>
ObjectRef Ref<T>::object() const {
    T* p = ptr();
    return p && p->has_owner() ? static_cast<const Behaviour*>(p)->object() : ObjectRef{};
}

}  // namespace platform
