/*
 * Keeps the table of actions and their codes, and changes it by binding, by capture, by going back
 * to defaults or by reading the prefs store. Actions must be defined before load(), which only
 * looks up the names already in the table. A capture goes from begin_capture() through offer() to
 * bind(), which leaves its outcome in message(). Lookups walk the actions in the order they were
 * defined and take the first match, and load() settles a code claimed twice by the same order.
 */
#include "platform/runtime/controls.h"

#include <algorithm>

#include "platform/prefs/prefs.h"

namespace platform {

namespace {
bool is_pad(int code) { return code >= Controls::kPadBase; }
// Codes run from 1 to 1999: 1 to 999 are keys, 1000 to 1999 pad buttons.
bool valid(int code) { return code > 0 && code < Controls::kMaxCode; }
}  // namespace

// A name defined again replaces the old action in place, so it keeps its rank in the order but
// loses any codes the player gave it.
void Controls::define(std::string name, std::string label, std::vector<int> defaults,
                      std::vector<std::string> buttons) {
    // The list goes in twice: as the defaults to come back to and as the codes in force.
    Action a{std::move(name), std::move(label), defaults, defaults, std::move(buttons)};
    if (Action* old = find_mut(a.name))
        *old = std::move(a);
    else
        actions_.push_back(std::move(a));
}

// The pointer leads into actions_, so it must not be kept across a define(), which may move the
// table.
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
    // Without a namer, 1003 reads "Pad 3" and 65 reads "Key 65".
    return (is_pad(code) ? "Pad " + std::to_string(code - kPadBase)
                         : "Key " + std::to_string(code));
}

// Both checks come before any change, so a refusal alters only the message. A code the action
// already holds is accepted, and then becomes its only one of that kind.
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
    // With codes 65, 87 and 1000, binding 70 drops both keys and keeps the pad button: 70, 1000.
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
    // An unknown action leaves a capture already waiting, and the message, as they were.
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
    // Copied because capturing_ is emptied before the binding is tried: the capture ends even when
    // bind() refuses the code.
    const std::string action = capturing_;
    capturing_.clear();
    bind(action, code);
    // Told of refused codes too, so that a replay meets the same refusals.
    if (capture_observer_) capture_observer_(code);
    return true;
}

// True means that a capture took the code, not that it was bound; after a refusal the unchanged
// table is saved.
bool Controls::offer(int code, Prefs& store) {
    if (!offer(code)) return false;
    save(store);
    return true;
}

// Gives an empty string for an unknown action, "..." while a capture waits on this one, and "-"
// when it has no codes.
std::string Controls::describe(std::string_view action) const {
    const Action* a = find(action);
    if (!a) return "";
    if (capturing_ == a->name) return "...";
    std::string out;
    for (int c : a->codes) out += (out.empty() ? "" : " / ") + code_name(c);
    return out.empty() ? "-" : out;
}

// Works in three rounds: each action's list by itself, then codes that two actions claim, then
// kinds of code left empty. Each round relies on the one before it.
bool Controls::load(Prefs& p) {
    // Starting from the defaults lets an action with nothing stored keep them, and drops whatever
    // was bound before the load.
    for (Action& a : actions_) a.codes = a.defaults;
    std::vector<std::string> damaged;
    auto note = [&](const Action& a, const std::string& what) {
        damaged.push_back(a.label + " (" + what + ")");
    };
    auto has = [](const std::vector<int>& codes, int c) {
        return std::find(codes.begin(), codes.end(), c) != codes.end();
    };
    for (Action& a : actions_) {
        const std::string key = kPrefix + a.name;
        if (!p.has(key + ".count")) continue;
        const int n = p.get_int(key + ".count");
        // A bad count costs the whole stored list and the action stays at its defaults. Zero is
        // accepted here; the last round then brings the defaults back.
        if (n < 0 || n > kMaxCodes) {
            note(a, "a list of " + std::to_string(n) + " codes");
            continue;
        }
        std::vector<int> codes;
        for (int i = 0; i < n; ++i) {
            const std::string k = key + "." + std::to_string(i);
            const int c = p.get_int(k);
            if (!p.has(k) || !valid(c))
                note(a, "code " + std::to_string(i) + " unusable");
            else if (has(codes, c))
                note(a, code_name(c) + " twice");
            else
                codes.push_back(c);
        }
        std::sort(codes.begin(), codes.end());
        a.codes = codes;
    }
    // A code that ended up with two actions stays with the first only.
    for (size_t i = 0; i < actions_.size(); ++i)
        for (size_t j = i + 1; j < actions_.size(); ++j)
            std::erase_if(actions_[j].codes, [&](int c) {
                // Codes still at their defaults count as well: if the first action was stored with
                // 70 and a later one has 70 by default, the later one loses it.
                if (!has(actions_[i].codes, c)) return false;
                note(actions_[j], code_name(c) + " already does " + actions_[i].label);
                return true;
            });
    // An action the store left without a key (or a pad button) gets its defaults of that kind
    // back, taken from whichever action holds them now; that one may then need its own back.
    for (size_t pass = 0; pass <= actions_.size(); ++pass) {
        // The passes are bounded because two actions sharing a default would otherwise take it
        // from each other without end.
        bool changed = false;
        for (Action& a : actions_)
            for (const bool pad : {false, true}) {
                auto of_kind = [pad](int c) { return is_pad(c) == pad; };
                // Passes over an action that has no default of this kind, or that still holds a
                // code of it.
                if (std::none_of(a.defaults.begin(), a.defaults.end(), of_kind) ||
                    std::any_of(a.codes.begin(), a.codes.end(), of_kind))
                    continue;
                note(a, std::string("no ") + (pad ? "pad button" : "key") + " left");
                for (int c : a.defaults) {
                    if (!of_kind(c)) continue;
                    // If 87 is this action's default but was stored for another, the other loses
                    // it here; should that have been its last key, its own defaults return later
                    // in this pass or in the next.
                    for (Action& other : actions_) std::erase(other.codes, c);
                    a.codes.push_back(c);
                }
                std::sort(a.codes.begin(), a.codes.end());
                changed = true;
            }
        if (!changed) break;
    }
    if (damaged.empty()) return false;
    std::string line = "prefs: damaged bindings: ";
    for (size_t i = 0; i < damaged.size(); ++i) line += (i ? "; " : "") + damaged[i];
    p.note_damage(line + "; kept what was sound, defaults where nothing was");
    return true;
}

void Controls::save(Prefs& p) const {
    for (const Action& a : actions_) {
        const std::string key = kPrefix + a.name;
        // Actions at their defaults leave the store alone, unless it holds a change to undo.
        if (a.codes == a.defaults && !p.has(key + ".count")) continue;
        // A list that got shorter may leave old entries past its end in the store; load() reads
        // only as many as the count says.
        p.set_int(key + ".count", static_cast<int>(a.codes.size()));
        for (size_t i = 0; i < a.codes.size(); ++i)
            p.set_int(key + "." + std::to_string(i), a.codes[i]);
    }
}

}  // namespace platform
