/*
 * Answers lookups by name or by C++ type in the table of declared component classes, and holds the
 * hooks that read, set and reset registered statics. Lookups return pointers into the table
 * itself, or null when nothing matches.
 */
#include "platform/core/registry.h"

#include <algorithm>

namespace platform {

const FieldDesc* ComponentType::field(std::string_view n) const {
    // The first of two fields with the same name wins. The pointer is into the vector, so adding a
    // field later can invalidate it.
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const HandlerDesc* ComponentType::handler(std::string_view n) const {
    auto it = handlers.find(n);
    return it == handlers.end() ? nullptr : &it->second;
}
const SequenceFactory* ComponentType::sequence(std::string_view n) const {
    auto it = sequences.find(n);
    return it == sequences.end() ? nullptr : &it->second;
}

const ComponentType* Registry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

const ComponentType* Registry::type_of(const Behaviour& b) const {
    // typeid looks through the reference to the object's actual class; an unregistered subclass of
    // a registered one gives null.
    auto it = by_type_.find(typeid(b));
    return it == by_type_.end() ? nullptr : it->second;
}

void Registry::add_static(std::string name, std::function<void()> reset) {
    static_names_.push_back(std::move(name));
    static_resets_.push_back(std::move(reset));
}

bool Registry::set_static(std::string_view name, int value) const {
    for (const StaticValue& v : static_values_)
        if (v.name == name) {
            v.set(value);
            return true;
        }
    return false;
}

bool Registry::has_static(std::string_view name) const {
    for (const StaticValue& v : static_values_)
        if (v.name == name) return true;
    return false;
}

void Registry::reset_statics() {
    for (auto& r : static_resets_) r();
}

std::vector<const ComponentType*> Registry::all() const {
    std::vector<const ComponentType*> v;
    for (auto& [n, t] : types_) v.push_back(t.get());
    // The hash map has no dependable order, so sorting by name keeps listings the same.
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return v;
}

}  // namespace platform
