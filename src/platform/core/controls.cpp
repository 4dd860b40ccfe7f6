/*
 * Holds a table of actions, each with the codes bound to it, and answers which codes an action has
 * and which action a code belongs to. define() fills the table, load() then lays stored bindings
 * over the defaults, and save() writes them back. Rebinding by the player runs from
 * begin_capture() to the next offer(), which hands the code to bind(). bind() refuses a code that
 * another action holds, and message_ carries the outcome as text.
 */
#include "platform/core/controls.h"

#include <algorithm>

#include "platform/prefs/prefs.h"

namespace platform {

namespace {
bool is_pad(int code) { return code >= Controls::kPadBase; }
bool valid(int code) { return code > 0 && code < Controls::kMaxCode; }
}  // namespace

// Defining a name again replaces the action where it stands and puts its codes back to the
// defaults, so load() belongs after the definitions. The position matters too: load() settles
// conflicts in favour of the earlier action.
void Controls::define(std::string name, std::string label, std::vector<int> defaults,
                      std::vector<std::string> buttons) {
    Action a{std::move(name), std::move(label), defaults, defaults, std::move(buttons)};
    if (Action* old = find_mut(a.name))
        *old = std::move(a);
    else
        actions_.push_back(std::move(a));
}

const Controls::Action* Controls::find(std::string_view name) const {
    for (const Action& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}

Controls::Action* Controls::find_mut(std::string_view name) {
    return const_cast<Action*>(static_cast<const Controls*>(this)->find(name));
}

const Controls::Action* Controls::action_of(int code) const {
    for (const Action& a : actions_)
        if (std::find(a.codes.begin(), a.codes.end(), code) != a.codes.end()) return &a;
    return nullptr;
}

bool Controls::holds(std::string_view action, int code) const {
    const Action* a = find(action);
    return a && std::find(a->codes.begin(), a->codes.end(), code) != a->codes.end();
}

std::string Controls::code_name(int code) const {
    if (namer_) return namer_(code);
    return (is_pad(code) ? "Pad " + std::to_string(code - kPadBase)
                         : "Key " + std::to_string(code));
}

bool Controls::bind(std::string_view action, int code) {
    Action* a = find_mut(action);
    if (!a || !valid(code)) {
        message_ = "That cannot be bound";
        return false;
    }
    if (const Action* other = action_of(code); other && other != a) {
        message_ = code_name(code) + " already does " + other->label;
        return false;
    }
    // Only codes of the same kind make way, so a new key leaves the pad button alone. With keys 5
    // and 9 and one pad button bound, binding key 7 leaves key 7 and that button. Erasing comes
    // before adding, or the new code would go as well.
    std::erase_if(a->codes, [&](int c) { return is_pad(c) == is_pad(code); });
    a->codes.push_back(code);
    std::sort(a->codes.begin(), a->codes.end());
    message_ = a->label + ": " + code_name(code);
    return true;
}

void Controls::restore_defaults() {
    for (Action& a : actions_) a.codes = a.defaults;
    capturing_.clear();
    message_ = "Default controls restored";
}

void Controls::begin_capture(std::string_view action) {
    const Action* a = find(action);
    if (!a) return;
    capturing_ = a->name;
    message_ = "Press a key or a pad button for " + a->label;
}

void Controls::cancel_capture() {
    capturing_.clear();
    message_.clear();
}

bool Controls::offer(int code) {
    if (capturing_.empty()) return false;
    // Copied because the next line empties capturing_. Clearing before bind() ends the capture
    // even when the code is refused, and the result means that the code was consumed, not that it
    // was bound.
    const std::string action = capturing_;
    capturing_.clear();
    bind(action, code);
    if (capture_observer_) capture_observer_(code);
    return true;
}

bool Controls::offer(int code, Prefs& store) {
    if (!offer(code)) return false;
    save(store);
    return true;
}

std::string Controls::describe(std::string_view action) const {
    const Action* a = find(action);
    if (!a) return "";
    if (capturing_ == a->name) return "...";
    std::string out;
    for (int c : a->codes) out += (out.empty() ? "" : " / ") + code_name(c);
    return out.empty() ? "-" : out;
}

void Controls::load(const Prefs& p) {
    for (Action& a : actions_) a.codes = a.defaults;
    for (Action& a : actions_) {
        const std::string key = kPrefix + a.name;
        if (!p.has(key + ".count")) continue;
        const int n = p.get_int(key + ".count");
        // A count of 0 is valid and leaves the action unbound, unlike a missing count, which keeps
        // the defaults.
        if (n < 0 || n > 8) continue;
        std::vector<int> codes;
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            const int c = p.get_int(key + "." + std::to_string(i));
            // One invalid or repeated code rejects the whole stored entry, and the action stays at
            // its defaults.
            ok = valid(c) && std::find(codes.begin(), codes.end(), c) == codes.end();
            codes.push_back(c);
        }
        if (!ok) continue;
        a.codes = codes;
    }
    // A code that ended up with two actions (a hand-edited file) stays with the first only.
    for (size_t i = 0; i < actions_.size(); ++i)
        for (size_t j = i + 1; j < actions_.size(); ++j)
            std::erase_if(actions_[j].codes, [&](int c) {
                // Defaults count as held too: if the first action loads code 30 and a later one
                // has 30 by default, the later one loses it.
                const auto& held = actions_[i].codes;
                return std::find(held.begin(), held.end(), c) != held.end();
            });
}

void Controls::save(Prefs& p) const {
    for (const Action& a : actions_) {
        const std::string key = kPrefix + a.name;
        // Actions at their defaults leave the store alone, unless it holds a change to undo.
        if (a.codes == a.defaults && !p.has(key + ".count")) continue;
        // When the list shrinks from two codes to one, the old entry ".1" stays in the store, but
        // load() stops at the count.
        p.set_int(key + ".count", static_cast<int>(a.codes.size()));
        for (size_t i = 0; i < a.codes.size(); ++i)
            p.set_int(key + "." + std::to_string(i), a.codes[i]);
    }
}

}  // namespace platform
