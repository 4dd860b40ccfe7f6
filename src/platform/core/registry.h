#pragma once
// Component classes declare, by name, the fields that scenes set, the handlers that buttons
// call and the sequences that code starts by name. The loader and the UI bindings use this
// table, so a name that a scene binds and no class declares is a load error.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"

namespace platform {

using HandlerArg = std::variant<std::monostate, int, float, std::string>;
// Same order as the alternatives of HandlerArg: None goes with monostate, Int with int, Float with
// float, String with std::string.
enum class ArgKind { None, Int, Float, String };

struct FieldDesc {
    std::string name;
    std::string kind;
    std::function<void(Behaviour&, const Json&, LoadContext&)> read;
    std::function<std::string(const Behaviour&)> show;  // for --describe
};

struct HandlerDesc {
    // Tells the caller which alternative of HandlerArg `call` expects.
    ArgKind arg = ArgKind::None;
    std::function<void(Behaviour&, const HandlerArg&)> call;
};

using SequenceFactory = std::function<Sequence(Behaviour&)>;

// is_transparent, together with std::equal_to<>, lets find() take a string_view without building a
// std::string. The standard guarantees that a string and a view of the same characters hash alike.
struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, TransparentHash, std::equal_to<>>;

class ComponentType {
public:
    std::string name;
    // The frame's calls the class overrides (start() goes to every component).
    uint8_t phases = kAllPhases;
    // type_index has no default constructor, so void stands in until add() sets the real type.
    std::type_index tid = typeid(void);
    std::function<std::unique_ptr<Behaviour>()> create;
    std::vector<FieldDesc> fields;
    NameMap<HandlerDesc> handlers;
    NameMap<SequenceFactory> sequences;

    const FieldDesc* field(std::string_view n) const;
    const HandlerDesc* handler(std::string_view n) const;
    const SequenceFactory* sequence(std::string_view n) const;
};

// The builder keeps a Registry&, while Registry::add() creates a builder, so one of the two has to
// be declared ahead.
class Registry;

// The phases whose hook T overrides, found from the class of the member each name resolves to.
template <class T>
constexpr uint8_t overridden_phases() {
    // The start bit is set without a test, whether or not T has its own start().
    uint8_t m = phase_bit(Phase::Start);
    // &T::fixed_update has the type of the class that declares the member: void
    // (Behaviour::*)(float) when T merely inherits it, another class's pointer type when T or a
    // base in between overrides it. The types must match exactly, so a changed signature in
    // Behaviour has to be changed here too, or every class would count as overriding the hook.
    if (!std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)(float)>)
        m |= phase_bit(Phase::FixedUpdate);
    if (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= phase_bit(Phase::Update);
    if (!std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>)
        m |= phase_bit(Phase::LateUpdate);
    if (!std::is_same_v<decltype(&T::on_gui), void (Behaviour::*)(const PointerEvent&)>)
        m |= phase_bit(Phase::Pointer);
    return m;
}

template <class T>
class ComponentTypeBuilder {
public:
    ComponentTypeBuilder(ComponentType& t, Registry& r) : t_(t), r_(r) {}

    template <class V>
    ComponentTypeBuilder& field(const char* name, V T::*member) {
        FieldDesc d;
        d.name = name;
        d.kind = FieldCodec<V>::kind();
        d.read = [member](Behaviour& b, const Json& j, LoadContext& c) {
            FieldCodec<V>::read(static_cast<T&>(b).*member, j, c);
        };
        d.show = [member](const Behaviour& b) {
            return FieldCodec<V>::show(static_cast<const T&>(b).*member);
        };
        t_.fields.push_back(std::move(d));
        return *this;
    }
    // A field of a group of settings held by the component (a vehicle's tuning), named on its
    // own in the scene like any other field.
    template <class S, class V>
    ComponentTypeBuilder& field(const char* name, S T::*group, V S::*member) {
        FieldDesc d;
        d.name = name;
        d.kind = FieldCodec<V>::kind();
        d.read = [group, member](Behaviour& b, const Json& j, LoadContext& c) {
            FieldCodec<V>::read((static_cast<T&>(b).*group).*member, j, c);
        };
        d.show = [group, member](const Behaviour& b) {
            return FieldCodec<V>::show((static_cast<const T&>(b).*group).*member);
        };
        t_.fields.push_back(std::move(d));
        return *this;
    }
    ComponentTypeBuilder& handler(const char* name, void (T::*fn)()) {
        t_.handlers[name] = {ArgKind::None,
                             [fn](Behaviour& b, const HandlerArg&) { (static_cast<T&>(b).*fn)(); }};
        return *this;
    }
    ComponentTypeBuilder& handler(const char* name, void (T::*fn)(int)) {
        t_.handlers[name] = {ArgKind::Int, [fn](Behaviour& b, const HandlerArg& a) {
                                 (static_cast<T&>(b).*fn)(std::get<int>(a));
                             }};
        return *this;
    }
    ComponentTypeBuilder& handler(const char* name, void (T::*fn)(float)) {
        t_.handlers[name] = {ArgKind::Float, [fn](Behaviour& b, const HandlerArg& a) {
                                 (static_cast<T&>(b).*fn)(std::get<float>(a));
                             }};
        return *this;
    }
    ComponentTypeBuilder& handler(const char* name, void (T::*fn)(const std::string&)) {
        t_.handlers[name] = {ArgKind::String, [fn](Behaviour& b, const HandlerArg& a) {
                                 (static_cast<T&>(b).*fn)(std::get<std::string>(a));
                             }};
        return *this;
    }
    ComponentTypeBuilder& sequence(const char* name, Sequence (T::*fn)()) {
        t_.sequences[name] = [fn](Behaviour& b) { return (static_cast<T&>(b).*fn)(); };
        return *this;
    }
    // A static that outlives scenes; reset_statics() gives it its app-start value.
    template <class V>
    ComponentTypeBuilder& static_field(const char* name, V* var);

private:
    ComponentType& t_;
    Registry& r_;
};

class Registry {
public:
    template <class T>
    ComponentType& add(const char* name) {
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->tid = typeid(T);
        t->phases = overridden_phases<T>();
        t->create = [] { return std::make_unique<T>(); };
        ComponentType& ref = *t;
        by_type_[typeid(T)] = &ref;
        types_[name] = std::move(t);
        ComponentTypeBuilder<T> b(ref, *this);
        T::describe(b);
        return ref;
    }
    const ComponentType* find(std::string_view name) const;
    template <class T>
    const ComponentType* type_of() const {
        auto it = by_type_.find(typeid(T));
        return it == by_type_.end() ? nullptr : it->second;
    }
    const ComponentType* type_of(const Behaviour& b) const;
    void add_static(std::string name, std::function<void()> reset);
    // A whole-number static (an int or a bool), read and set by its name ("mainmenu.levelnoF"):
    // a recording that begins in the middle of a run carries them, and a replay sets them.
    struct StaticValue {
        std::string name;
        std::function<int()> get;
        std::function<void(int)> set;
    };
    void add_static_value(StaticValue v) { static_values_.push_back(std::move(v)); }
    const std::vector<StaticValue>& static_values() const { return static_values_; }
    // False when no whole-number static has that name.
    bool set_static(std::string_view name, int value) const;
    bool has_static(std::string_view name) const;
    // Every registered static back to 0, false or empty, as at app start.
    void reset_statics();
    const std::vector<std::string>& static_names() const { return static_names_; }
    std::vector<const ComponentType*> all() const;

private:
    NameMap<std::unique_ptr<ComponentType>> types_;
    std::unordered_map<std::type_index, ComponentType*> by_type_;
    std::vector<std::function<void()>> static_resets_;
    std::vector<std::string> static_names_;
    std::vector<StaticValue> static_values_;
};

template <class T>
template <class V>
ComponentTypeBuilder<T>& ComponentTypeBuilder<T>::static_field(const char* name, V* var) {
    r_.add_static(t_.name + "." + name, [var] { *var = V{}; });
    if constexpr (std::is_same_v<V, int> || std::is_same_v<V, bool>)
        r_.add_static_value({t_.name + "." + name, [var] { return static_cast<int>(*var); },
                             [var](int v) { *var = static_cast<V>(v); }});
    return *this;
}

}  // namespace platform
