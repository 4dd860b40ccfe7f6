#pragma once
// The player's bindings: named actions, each held by a few device codes (keys and pad buttons
// in one number space the front end chooses), with their defaults, a "press a key" capture and
// their place in the prefs store. One code serves one action only: a binding that would give a
// code to a second action is refused with a message, so a key never does two things at once.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Prefs;

class Controls {
public:
    struct Action {
        std::string name;   // what scenes and the store call it: "forward", "liftup"
        std::string label;  // what the player reads: "Forward", "Lift up"
        std::vector<int> defaults;
        std::vector<int> codes;
        // The on-screen buttons this action holds down, by object name; the first one shown
        // and reachable takes the press.
        std::vector<std::string> buttons;
    };
    // Codes from this one on are pad buttons; below it, keys. A capture replaces only the codes
    // of the kind it was given, so a new key leaves the pad button as it was.
    static constexpr int kPadBase = 1000;
    static constexpr int kMaxCode = 2000;
    // The most codes one action keeps in the store.
    static constexpr int kMaxCodes = 8;
    static constexpr const char* kPrefix = "opt.bind.";

    void define(std::string name, std::string label, std::vector<int> defaults,
                std::vector<std::string> buttons = {});
    const std::vector<Action>& actions() const { return actions_; }
    const Action* find(std::string_view name) const;
    // The action holding this code, or null.
    const Action* action_of(int code) const;
    bool holds(std::string_view action, int code) const;

    // Gives `code` to the action in place of its codes of the same kind. False, with the
    // reason in message(), when another action holds it or the action is unknown.
    bool bind(std::string_view action, int code);
    void restore_defaults();

    // A capture waits for the next code the front end offers.
    void begin_capture(std::string_view action);
    // Stops waiting, and forgets the last message.
    void cancel_capture();
    const std::string& capturing() const { return capturing_; }
    // True when a capture took the code (bound or refused): it then does nothing else.
    bool offer(int code);
    // The same, keeping a binding it makes in the store at once.
    bool offer(int code, Prefs& store);
    // Hears every code a capture takes, so that a recording of the run can play it again.
    void set_capture_observer(std::function<void(int code)> f) { capture_observer_ = std::move(f); }
    const std::string& message() const { return message_; }

    // "Up / W" for the player; the front end names its codes.
    std::string describe(std::string_view action) const;
    void set_namer(std::function<std::string(int)> n) { namer_ = std::move(n); }
    std::string code_name(int code) const;

    // Stored as opt.bind.NAME.count and opt.bind.NAME.0 .. : only what differs from defaults
    // changes the file. Reading them, a damaged code (out of range, missing, twice in one list,
    // or held by an earlier action) costs only itself, a damaged list its action's stored
    // bindings; and no action is left without a key or pad button of a kind it has by
    // default: its defaults of that kind come back. What was damaged is reported to the store
    // like any damaged entry, and load() returns true, so that the mended table can be saved.
    bool load(Prefs& p);
    void save(Prefs& p) const;

private:
    Action* find_mut(std::string_view name);
    std::vector<Action> actions_;
    std::string capturing_;
    std::string message_;
    std::function<std::string(int)> namer_;
    std::function<void(int)> capture_observer_;
};

}  // namespace platform
