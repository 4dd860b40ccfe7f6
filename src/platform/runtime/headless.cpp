#include "platform/runtime/headless.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/content.h"
#include "platform/core/files.h"
#include "platform/core/numbers.h"
#include "platform/core/printable.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/recorder.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"

namespace platform {

HeadlessRunner::HeadlessRunner(Engine& e, Hook hook) : engine_(e), hook_(hook) {
    if (hook_ == Hook::PointerPhase) engine_.on_pointer_phase = [this] { pointer_phase(); };
}

HeadlessRunner::~HeadlessRunner() {
    if (hook_ == Hook::PointerPhase) engine_.on_pointer_phase = nullptr;
}

bool HeadlessRunner::load_script(const std::string& text, std::string& error, double offset) {
    if (parse_script(text, error, offset)) return true;
    // The message quotes the script, whose bytes must not reach a terminal as they are.
    error = printable(error);
    return false;
}

bool HeadlessRunner::parse_script(const std::string& text, std::string& error, double offset) {
    // A new script after the last one ran out starts on a clock no drive has held.
    if (script_done()) shift_ = 0;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    std::vector<ScriptCommand> starts;
    while (std::getline(in, line)) {
        ++n;
        std::istringstream ls(line);
        std::string first;
        if (!(ls >> first) || first[0] == '#') continue;
        ScriptCommand c;
        c.line = n;
        if (first[0] == '@') {
            // A frame number: exactly the time that frame runs at.
            int f = -1;
            if (parse_int(first.substr(1), f) && f >= 0)
                c.time = static_cast<double>(f) * kFrame;
            else
                c.time = -1;
        }
        if ((first[0] != '@' && !parse_finite(first, c.time)) || c.time < 0 ||
            c.time + offset > kMaxTime) {
            error = "script line " + std::to_string(n) + ": expected a time, got '" + first +
                    "' (from 0 to " + std::to_string(static_cast<int>(kMaxTime)) + " seconds)";
            return false;
        }
        c.time += offset;
        if (!(ls >> c.verb)) {
            error = "script line " + std::to_string(n) + ": missing command";
            return false;
        }
        std::string a;
        while (ls >> a) c.args.push_back(a);
        const Verb* verb = find_verb(c.verb);
        if (!verb) {
            error = "script line " + std::to_string(n) + ": unknown command '" + c.verb + "'";
            return false;
        }
        if (c.args.size() < verb->min_args || c.args.size() > verb->args.size()) {
            error = "script line " + std::to_string(n) + ": wrong number of arguments for '" +
                    c.verb + "'";
            return false;
        }
        if (const std::string bad = bad_argument(*verb, c); !bad.empty()) {
            error = "script line " + std::to_string(n) + ": " + bad;
            return false;
        }
        if (c.verb == "start-static" && !engine_.registry().has_static(c.args[0])) {
            error = "script line " + std::to_string(n) + ": no whole-number static is named '" +
                    c.args[0] + "'";
            return false;
        }
        if (!verb->run) {
            starts.push_back(std::move(c));
            continue;
        }
        if (!commands_.empty() && c.time < commands_.back().time) {
            error = "script line " + std::to_string(n) + ": times must not go back";
            return false;
        }
        commands_.push_back(std::move(c));
    }
    // What the store held when a recording began is put back before the run goes on, so that
    // a scene loaded next sees it as the recorded one did. Only a script that reads whole sets it.
    for (const ScriptCommand& c : starts) {
        int i = 0;
        float f = 0;
        if (c.verb == "start-static") {
            if (parse_int(c.args[1], i)) engine_.registry().set_static(c.args[0], i);
            continue;
        }
        const bool held =
            c.verb == "start-int"
                ? parse_int(c.args[1], i) && engine_.prefs().set_int(c.args[0], i)
                : parse_float(c.args[1], f) && engine_.prefs().set_float(c.args[0], f);
        if (!held) {
            error = "script line " + std::to_string(c.line) + ": " + engine_.prefs().rejection();
            return false;
        }
    }
    return true;
}

std::string HeadlessRunner::bad_argument(const Verb& verb, const ScriptCommand& c) {
    // Checked when the script is read, so that a bad value stops the run before it starts
    // instead of halfway through.
    for (size_t i = 0; i < c.args.size(); ++i) {
        const std::string& a = c.args[i];
        double d = 0;
        int n = 0;
        float f = 0;
        switch (verb.args[i]) {
            case Arg::Text:
                break;
            case Arg::Key:
                // A key the store would refuse stops the script here, before the run.
                if (a.size() > Prefs::kMaxKeySize)
                    return "the key '" + a.substr(0, 40) + "...' is longer than " +
                           std::to_string(Prefs::kMaxKeySize) + " bytes";
                break;
            case Arg::Int:
                if (!parse_int(a, n)) return "expected an int, got '" + a + "'";
                break;
            case Arg::Float:
                if (!parse_float(a, f)) return "expected a finite float, got '" + a + "'";
                break;
            case Arg::Real:
            case Arg::Seconds:
                if (!parse_finite(a, d)) return "expected a finite number, got '" + a + "'";
                break;
        }
    }
    // A length of time ends the run's input no later than a day on: an endless drag would
    // never let the script end.
    for (size_t i = 0; i < c.args.size(); ++i) {
        double d = 0;
        if (verb.args[i] == Arg::Seconds && (!parse_finite(c.args[i], d) || d < 0 || d > kMaxTime))
            return "a " + c.verb + " lasts from 0 to " +
                   std::to_string(static_cast<int>(kMaxTime)) + " seconds";
    }
    return "";
}

bool HeadlessRunner::load_script_file(const std::string& path, std::string& error, double offset) {
    // Looked at before it is read: a device never ends, a pipe may never be written to, and a
    // folder reads as an empty script.
    std::string text;
    if (const int err = read_regular_file(path, text, kMaxScriptSize); err != 0) {
        error = printable(path) + " " + read_error_text(err, kMaxScriptSize);
        return false;
    }
    if (!load_script(text, error, offset)) {
        error = printable(path) + ": " + error;
        return false;
    }
    return true;
}

// Running out of commands is not enough: a finger still to be lifted, a drag under way or an
// active drive keeps the script going.
bool HeadlessRunner::script_done() const {
    return next_ >= commands_.size() && pending_.empty() && !drive_.active;
}

void HeadlessRunner::step() {
    engine_.frame(now());
    // Counted after the frame has run, so between frames now() is already the time of the next
    // frame. click relies on this when it is called from outside a frame.
    ++frame_;
}

// Runs every frame up to and including the one at `seconds`; the small margin keeps rounding from
// losing that last frame. A quit ends the loop early and still returns true, since only a failed
// command counts as failure.
bool HeadlessRunner::run_until(double seconds) {
    while (!failed_ && !engine_.app().quit_requested() && now() <= seconds + 1e-9) step();
    return !failed_;
}

bool HeadlessRunner::run_script(double tail) {
    while (!failed_ && !engine_.app().quit_requested() && !script_done()) step();
    if (failed_) return false;
    // The tail is counted from the moment the script finished, including the time its drives took,
    // and not from the last time written in it.
    return run_until(now() + tail);
}

bool HeadlessRunner::fail(const ScriptCommand& c, const std::string& what) {
    error_ = printable("script line " + std::to_string(c.line) + ": " + what);
    failed_ = true;
    std::fprintf(stderr, "%s\n", error_.c_str());
    return false;
}

GameObject* HeadlessRunner::shown_ui(const std::string& name) {
    GameObject* found = nullptr;
    engine_.scene().for_each_object([&](GameObject* o) {
        // The first match in the scene's order wins when names repeat. The RectTransform is
        // required because centre_of and the slide command use it without a check.
        if (!found && o->active_in_hierarchy() && o->name() == name &&
            o->find_component<RectTransform>())
            found = o;
    });
    return found;
}

Vec2 HeadlessRunner::centre_of(GameObject* o) {
    return engine_.ui().screen_rect(*o->find_component<RectTransform>()).center();
}

// Puts a finger down now and leaves the lift to pointer_phase in a later frame, so the game sees
// the button held for a frame. Returns false when nothing shown has the name.
bool HeadlessRunner::click(const std::string& name) {
    GameObject* o = shown_ui(name);
    if (!o) return false;
    const int f = next_finger_++;
    const Vec2 p = centre_of(o);
    send([f, p](Input& in) { in.pointer_down(f, p); });
    pending_.push_back({Pending::Kind::Release, f, p, p, now(), now()});
    return true;
}

bool HeadlessRunner::press(const std::string& name) {
    GameObject* o = shown_ui(name);
    if (!o) return false;
    const int f = next_finger_++;
    // Remembers the finger by the object's name, which is how release finds the finger to lift.
    held_[name] = f;
    const Vec2 p = centre_of(o);
    send([f, p](Input& in) { in.pointer_down(f, p); });
    return true;
}

bool HeadlessRunner::release(const std::string& name) {
    auto it = held_.find(name);
    if (it == held_.end()) return false;
    GameObject* o = shown_ui(name);
    const int f = it->second;
    // The object may have been hidden since the press. The finger is still lifted, at the origin,
    // so that it does not stay down.
    const Vec2 p = o ? centre_of(o) : Vec2{0, 0};
    send([f, p](Input& in) { in.pointer_up(f, p); });
    held_.erase(it);
    return true;
}

namespace {
// The collider that stands for an object's volume: its own, else the first one below it.
BoxCollider* volume_of(GameObject* o, bool want_trigger) {
    BoxCollider* best = nullptr;
    // Depth first, with an object's own boxes before its children's. The lambda receives itself as
    // `self` because it has no name to call itself by, and once a box is found the remaining calls
    // return at once.
    auto visit = [&](auto& self, GameObject* g) -> void {
        if (best) return;
        for (auto& c : g->components())
            if (auto* b = dynamic_cast<BoxCollider*>(c.get()); b && b->is_trigger == want_trigger) {
                best = b;
                return;
            }
        for (auto& ch : g->children()) self(self, ch.get());
    };
    visit(visit, o);
    return best;
}
}  // namespace

bool HeadlessRunner::put(const std::string& vehicle, const std::string& target) {
    Scene& s = engine_.scene();
    GameObject* v = nullptr;
    if (!vehicle.empty()) {
        v = s.find_active(vehicle).ptr();
    } else if (auto av = engine_.vehicles().active_vehicle()) {
        v = av.object().ptr();
    } else {
        s.for_each_object([&](GameObject* o) {
            if (!v && o->active_in_hierarchy() && o->tag() == "Player") v = o;
        });
    }
    GameObject* t = s.find_active(target).ptr();
    if (!v || !t) return false;
    BoxCollider* tv = volume_of(t, true);
    if (!tv) tv = volume_of(t, false);
    BoxCollider* vv = volume_of(v, false);
    // A volume that only one part sets off gets that part, not the body's middle.
    if (tv && !tv->senses.empty()) {
        auto part = [&](auto& self, GameObject* g) -> void {
            if (g->name() == tv->senses)
                if (BoxCollider* b = volume_of(g, false)) vv = b;
            for (auto& ch : g->children()) self(self, ch.get());
        };
        part(part, v);
    }
    const Vec3 goal = tv ? tv->world_center() : t->transform().position();
    const Vec3 from = vv ? vv->world_center() : v->transform().position();
    v->transform().set_position(v->transform().position() + (goal - from));
    return true;
}

bool HeadlessRunner::execute(const ScriptCommand& c) {
    const Verb* verb = find_verb(c.verb);
    if (!verb || !verb->run) return fail(c, "unknown command");
    // What is not input reaches a recording as written; input it sees as the game gets it.
    if (recorder_ && verb->recorded) {
        std::string l = c.verb;
        for (const std::string& x : c.args) l += " " + x;
        recorder_->note(l);
    }
    return (this->*verb->run)(c);
}

namespace {
bool num(const std::string& s, double& out) { return parse_finite(s, out); }
}  // namespace

const std::vector<HeadlessRunner::Verb>& HeadlessRunner::verbs() {
    using A = Arg;
    static const std::vector<Verb> table = {
        {"click",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_click,
         "NAME",
         "press at the centre of the first shown object of that name, release in the next "
         "frame (normal hit testing: a shown overlay blocks it)"},
        {"press",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_press,
         "NAME",
         "hold a button with its own finger"},
        {"release",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_release,
         "NAME",
         "let a held button go"},
        {"slide",
         {A::Text, A::Real},
         2,
         false,
         &HeadlessRunner::do_slide,
         "NAME VALUE",
         "press the slider where VALUE lies, release next frame"},
        {"drag",
         {A::Real, A::Real, A::Real, A::Real, A::Seconds},
         5,
         false,
         &HeadlessRunner::do_drag,
         "X0 Y0 X1 Y1 S",
         "one finger from (X0, Y0) to (X1, Y1) over S seconds"},
        {"put",
         {A::Text, A::Text},
         1,
         true,
         &HeadlessRunner::do_put,
         "[VEHICLE] TARGET",
         "move the vehicle so that its volume overlaps the target's volume"},
        {"move",
         {A::Text, A::Real, A::Real, A::Real},
         4,
         true,
         &HeadlessRunner::do_move,
         "VEHICLE X Y Z",
         "set the vehicle's world position"},
        {"drive",
         {A::Real, A::Real},
         2,
         false,
         &HeadlessRunner::do_drive,
         "THROTTLE STEER",
         "hold the driving controls of the active vehicle"},
        {"drive-to",
         {A::Text, A::Text, A::Text, A::Text},
         1,
         false,
         &HeadlessRunner::do_drive_to,
         "TARGET [SPEED [SECONDS]] or X Z [SPEED [SECONDS]]",
         "steer the active vehicle to the target's volume (or the point) with the player's "
         "driving input, at SPEED of full throttle (negative: backwards; default 1); a target "
         "that hides when reached counts as reached; it ends braking (until the script drives "
         "again), and the run fails if it is not there within SECONDS (default 30). The script "
         "waits: later lines are timed from the arrival"},
        {"stop",
         {},
         0,
         false,
         &HeadlessRunner::do_stop,
         "",
         "brake until the active vehicle stands still (the script waits)"},
        {"pointer-down",
         {A::Int, A::Real, A::Real},
         3,
         false,
         &HeadlessRunner::do_pointer,
         "F X Y",
         "raw pointer input of pointer F at pixel (X, Y), as a recording has it"},
        {"pointer-move",
         {A::Int, A::Real, A::Real},
         3,
         false,
         &HeadlessRunner::do_pointer,
         "F X Y",
         "the same, moved"},
        {"pointer-up",
         {A::Int, A::Real, A::Real},
         3,
         false,
         &HeadlessRunner::do_pointer,
         "F X Y",
         "the same, lifted"},
        {"input",
         {A::Real, A::Real, A::Real},
         3,
         false,
         &HeadlessRunner::do_input,
         "THROTTLE STEER BRAKE",
         "set the whole driving input (BRAKE 0 or 1)"},
        {"screen",
         {A::Int, A::Int},
         2,
         false,
         &HeadlessRunner::do_screen,
         "W H",
         "the screen size in pixels"},
        {"mobile",
         {A::Int},
         1,
         false,
         &HeadlessRunner::do_mobile,
         "0|1",
         "touch screen or desktop"},
        {"capture",
         {A::Int},
         1,
         false,
         &HeadlessRunner::do_capture,
         "CODE",
         "the key or pad button (by its code) that a waiting \"press a key\" capture takes; the "
         "run fails if no capture waits"},
        {"start-int",
         {A::Key, A::Int},
         2,
         false,
         nullptr,
         "KEY V",
         "what the store held when a recording began: set as the script is read, before any "
         "frame runs"},
        {"start-float", {A::Key, A::Float}, 2, false, nullptr, "KEY V", "the same, a float"},
        {"start-static",
         {A::Text, A::Int},
         2,
         false,
         nullptr,
         "NAME V",
         "the same for a whole-number static of a game class (\"mainmenu.levelnoF\"), for a "
         "recording that began mid-run"},
        {"scene",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_scene,
         "NAME",
         "load a scene of the build at the end of the frame"},
        {"set-int",
         {A::Key, A::Int},
         2,
         true,
         &HeadlessRunner::do_set,
         "KEY V",
         "set a stored int"},
        {"set-float",
         {A::Key, A::Float},
         2,
         true,
         &HeadlessRunner::do_set,
         "KEY V",
         "set a stored float"},
        {"quit", {}, 0, true, &HeadlessRunner::do_quit, "", "quit the game"},
        {"expect-shown",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_expect_shown,
         "NAME",
         "stop the run with an error unless that object is shown"},
        {"expect-hidden",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_expect_shown,
         "NAME",
         "the same, unless it is hidden"},
        {"expect-int",
         {A::Key, A::Int},
         2,
         false,
         &HeadlessRunner::do_expect_int,
         "KEY V",
         "the same, unless the store holds V under KEY"},
        {"expect-scene",
         {A::Text},
         1,
         false,
         &HeadlessRunner::do_expect_scene,
         "NAME",
         "the same, unless that scene is loaded"},
    };
    return table;
}

const HeadlessRunner::Verb* HeadlessRunner::find_verb(const std::string& name) {
    for (const Verb& v : verbs())
        if (name == v.name) return &v;
    return nullptr;
}

std::string HeadlessRunner::script_help() {
    std::string out =
        "A script has one command a line, \"T COMMAND ARGS\", run in the pointer phase of the\n"
        "first frame at or after time T (seconds; \"@N\" is frame N, at N/60 s). Blank lines and\n"
        "lines starting with # are skipped. The commands:\n";
    for (const Verb& v : verbs()) {
        std::string head = std::string("  ") + v.name;
        if (*v.usage) head += std::string(" ") + v.usage;
        out += head + "\n";
        // The description wrapped to the width of a terminal, under its command.
        std::string line = "      ";
        std::istringstream words(v.help);
        std::string w;
        while (words >> w) {
            if (line.size() + 1 + w.size() > 92) {
                out += line + "\n";
                line = "      ";
            }
            line += (line.size() > 6 ? " " : "") + w;
        }
        out += line + "\n";
    }
    return out;
}

bool HeadlessRunner::do_pointer(const ScriptCommand& c) {
    const auto& a = c.args;
    int f = 0;
    double x = 0, y = 0;
    if (!parse_int(a[0], f) || !num(a[1], x) || !num(a[2], y))
        return fail(c, "expected a pointer number and a position");
    const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    Input& in = engine_.input();
    if (c.verb == "pointer-down")
        in.pointer_down(f, p);
    else if (c.verb == "pointer-move")
        in.pointer_move(f, p);
    else
        in.pointer_up(f, p);
    return true;
}

bool HeadlessRunner::do_input(const ScriptCommand& c) {
    const auto& a = c.args;
    double t = 0, st = 0, b = 0;
    if (!num(a[0], t) || !num(a[1], st) || !num(a[2], b)) return fail(c, "expected numbers");
    VehicleInput& in = engine_.vehicles().input();
    in.throttle = static_cast<float>(t);
    in.steer = static_cast<float>(st);
    in.brake = b != 0;
    return true;
}

bool HeadlessRunner::do_screen(const ScriptCommand& c) {
    int w = 0, h = 0;
    if (!parse_int(c.args[0], w) || !parse_int(c.args[1], h) || w < 1 || h < 1)
        return fail(c, "expected a screen size in pixels");
    engine_.set_screen_size(w, h);
    return true;
}

bool HeadlessRunner::do_mobile(const ScriptCommand& c) {
    int m = 0;
    if (!parse_int(c.args[0], m)) return fail(c, "expected 0 or 1");
    engine_.input().set_mobile_platform(m != 0);
    return true;
}

bool HeadlessRunner::do_capture(const ScriptCommand& c) {
    int code = 0;
    if (!parse_int(c.args[0], code)) return fail(c, "expected a key code");
    return engine_.controls().offer(code, engine_.prefs()) || fail(c, "no binding waits for a key");
}

bool HeadlessRunner::do_scene(const ScriptCommand& c) {
    std::vector<std::string> errors;
    // Only a scene of the build: the name comes from a file on the player's disk.
    if (!engine_.content().read_build(errors) || !engine_.content().in_build(c.args[0]))
        return fail(c, "no scene of the build is named '" + c.args[0] + "'");
    engine_.request_scene(c.args[0]);
    return true;
}

bool HeadlessRunner::do_click(const ScriptCommand& c) {
    return click(c.args[0]) || fail(c, "nothing shown is named '" + c.args[0] + "'");
}

bool HeadlessRunner::do_press(const ScriptCommand& c) {
    return press(c.args[0]) || fail(c, "nothing shown is named '" + c.args[0] + "'");
}

bool HeadlessRunner::do_release(const ScriptCommand& c) {
    return release(c.args[0]) || fail(c, "'" + c.args[0] + "' is not held");
}

bool HeadlessRunner::do_slide(const ScriptCommand& c) {
    const auto& a = c.args;
    GameObject* o = shown_ui(a[0]);
    double v = 0;
    if (!o) return fail(c, "nothing shown is named '" + a[0] + "'");
    auto* sl = o->find_component<Slider>();
    if (!sl) return fail(c, "'" + a[0] + "' is not a slider");
    if (!num(a[1], v)) return fail(c, "expected a number");
    const Rect r = o->find_component<RectTransform>()->canvas_rect();
    const float span = sl->max - sl->min;
    const float f = span != 0 ? (static_cast<float>(v) - sl->min) / span : 0;
    const Vec2 p = engine_.ui().to_screen({r.min.x + r.size().x * f, r.center().y});
    const int finger = next_finger_++;
    engine_.input().pointer_down(finger, p);
    pending_.push_back({Pending::Kind::Release, finger, p, p, now(), now()});
    return true;
}

bool HeadlessRunner::do_drag(const ScriptCommand& c) {
    double v[5];
    for (int i = 0; i < 5; ++i)
        if (!num(c.args[static_cast<size_t>(i)], v[i])) return fail(c, "expected numbers");
    const Vec2 from{static_cast<float>(v[0]), static_cast<float>(v[1])};
    const Vec2 to{static_cast<float>(v[2]), static_cast<float>(v[3])};
    engine_.input().pointer_down(0, from);
    pending_.push_back({Pending::Kind::Drag, 0, from, to, now(), now() + v[4]});
    return true;
}

bool HeadlessRunner::do_put(const ScriptCommand& c) {
    const std::string veh = c.args.size() == 2 ? c.args[0] : "";
    const std::string tgt = c.args.back();
    return put(veh, tgt) || fail(c, "no shown vehicle or target for 'put " +
                                        (veh.empty() ? "" : veh + " ") + tgt + "'");
}

bool HeadlessRunner::do_move(const ScriptCommand& c) {
    const auto& a = c.args;
    GameObject* o = engine_.scene().find_active(a[0]).ptr();
    double x, y, z;
    if (!o) return fail(c, "nothing shown is named '" + a[0] + "'");
    if (!num(a[1], x) || !num(a[2], y) || !num(a[3], z)) return fail(c, "expected numbers");
    o->transform().set_position(
        {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    return true;
}

bool HeadlessRunner::do_drive(const ScriptCommand& c) {
    double t, s;
    if (!num(c.args[0], t) || !num(c.args[1], s)) return fail(c, "expected numbers");
    engine_.vehicles().input().brake = false;
    engine_.vehicles().input().throttle = static_cast<float>(t);
    engine_.vehicles().input().steer = static_cast<float>(s);
    return true;
}

bool HeadlessRunner::do_drive_to(const ScriptCommand& c) {
    // drive-to TARGET [SPEED [SECONDS]] or drive-to X Z [SPEED [SECONDS]]
    const auto& a = c.args;
    Drive d;
    d.cmd = c;
    size_t next = 1;
    double x, z;
    if (a.size() >= 2 && num(a[0], x) && num(a[1], z)) {
        d.goal = {static_cast<float>(x), 0, static_cast<float>(z)};
        d.point = true;
        next = 2;
    } else {
        d.target = a[0];
        if (!engine_.scene().find_active(d.target))
            return fail(c, "nothing shown is named '" + d.target + "'");
    }
    double speed = 1, limit = 30;
    if (a.size() > next && !num(a[next], speed)) return fail(c, "expected a speed");
    if (a.size() > next + 1 && (!num(a[next + 1], limit) || limit < 0 || limit > kMaxTime))
        return fail(c, "expected seconds, from 0 to " + std::to_string(static_cast<int>(kMaxTime)));
    if (a.size() > next + 2) return fail(c, "too many arguments");
    d.speed = static_cast<float>(std::clamp(speed, -1.0, 1.0));
    d.started = now();
    d.deadline = now() + limit;
    d.active = true;
    drive_ = d;
    return steer_drive();
}

bool HeadlessRunner::do_stop(const ScriptCommand& c) {
    Drive d;
    d.cmd = c;
    d.stopping = true;
    d.started = now();
    d.deadline = now() + 10;
    d.active = true;
    drive_ = d;
    return steer_drive();
}

bool HeadlessRunner::do_set(const ScriptCommand& c) {
    const auto& a = c.args;
    if (c.verb == "set-int") {
        int v = 0;
        if (!parse_int(a[1], v)) return fail(c, "expected an int");
        return engine_.prefs().set_int(a[0], v) || fail(c, engine_.prefs().rejection());
    }
    float v = 0;
    if (!parse_float(a[1], v)) return fail(c, "expected a float");
    return engine_.prefs().set_float(a[0], v) || fail(c, engine_.prefs().rejection());
}

bool HeadlessRunner::do_expect_shown(const ScriptCommand& c) {
    const bool want = c.verb == "expect-shown";
    const bool shown = static_cast<bool>(engine_.scene().find_active(c.args[0]));
    if (shown != want)
        return fail(c, "expected '" + c.args[0] + "' to be " + (want ? "shown" : "hidden"));
    return true;
}

bool HeadlessRunner::do_expect_int(const ScriptCommand& c) {
    const auto& a = c.args;
    int v = 0;
    if (!parse_int(a[1], v)) return fail(c, "expected an int");
    const int got = engine_.prefs().get_int(a[0]);
    if (got != v)
        return fail(c, "expected " + a[0] + "=" + a[1] + ", found " + std::to_string(got));
    return true;
}

bool HeadlessRunner::do_expect_scene(const ScriptCommand& c) {
    if (engine_.scene().name() != c.args[0])
        return fail(c, "expected scene '" + c.args[0] + "', in '" + engine_.scene().name() + "'");
    return true;
}

bool HeadlessRunner::do_quit(const ScriptCommand&) {
    engine_.app().quit();
    return true;
}

// Steers the active vehicle towards the drive's goal with the same input a player gives, a
// simple pursuit: turn towards the goal, ease off in tight turns and near it.
bool HeadlessRunner::steer_drive() {
    Drive& d = drive_;
    VehicleInput& in = engine_.vehicles().input();
    auto finish = [&](bool brake) {
        in = VehicleInput{};
        // The vehicle is left braking until the script drives again.
        in.brake = brake;
        shift_ += now() - d.started;
        d.active = false;
        return true;
    };
    Ref<VehicleController> vc = engine_.vehicles().active_vehicle();
    GameObject* v = vc.object().ptr();
    if (!v) {
        d.active = false;
        in = VehicleInput{};
        return fail(d.cmd, "no vehicle to drive");
    }
    if (d.stopping) {
        if (std::abs(vc->speed()) < 0.05f) return finish(false);
        in = VehicleInput{};
        in.brake = true;
    } else {
        Vec3 goal = d.goal;
        BoxCollider* tv = nullptr;
        if (!d.point) {
            // A target that hides or goes the moment it is reached (a stone pile taken onto
            // the fork) has been reached: the game reacted to the touch.
            if (!d.target_obj.active_in_hierarchy()) {
                d.target_obj = engine_.scene().find_active(d.target);
                BoxCollider* b = d.target_obj ? volume_of(d.target_obj.ptr(), true) : nullptr;
                if (!b && d.target_obj) b = volume_of(d.target_obj.ptr(), false);
                d.volume = b ? b->self<BoxCollider>() : Ref<BoxCollider>{};
            }
            GameObject* t = d.target_obj.ptr();
            if (!t) return finish(true);
            tv = d.volume.ptr();
            goal = tv ? tv->world_center() : t->transform().position();
        }
        // Arrived: one of the vehicle's own solid boxes touches the goal's volume.
        bool there = false;
        if (tv) {
            if (d.boxes_of.ptr() != v) {
                d.boxes_of = v->ref();
                d.boxes.clear();
                Rigidbody* own = v->find_component<Rigidbody>();
                auto visit = [&](auto& self, GameObject* g) -> void {
                    for (auto& c : g->components())
                        if (auto* b = dynamic_cast<BoxCollider*>(c.get());
                            b && !b->is_trigger && PhysicsWorld::body_of(*b) == own)
                            d.boxes.push_back(b->self<BoxCollider>());
                    for (auto& ch : g->children()) self(self, ch.get());
                };
                visit(visit, v);
            }
            for (const Ref<BoxCollider>& b : d.boxes)
                if (b && b->enabled() && b->game_object().active_in_hierarchy() &&
                    PhysicsWorld::overlaps(*b, *tv)) {
                    there = true;
                    break;
                }
        } else {
            const Vec3 p = v->transform().position();
            there = glm::length(Vec2{goal.x - p.x, goal.z - p.z}) < 1.0f;
        }
        if (there) return finish(true);
        const bool back = d.speed < 0;
        Vec3 fwd = vc->drive_forward() * (back ? -1.0f : 1.0f);
        const Vec3 pos = v->transform().position();
        const Vec2 f = glm::normalize(Vec2{fwd.x, fwd.z} + Vec2{1e-6f, 0});
        const Vec2 to = Vec2{goal.x - pos.x, goal.z - pos.z};
        const float dist = glm::length(to);
        // Positive to the right (x right, z forward).
        const float err = glm::degrees(std::atan2(f.y * to.x - f.x * to.y, glm::dot(f, to)));
        const bool tracks = vc->steering == SteeringMode::Tracks;
        float steer = std::clamp(err / 25.0f, -1.0f, 1.0f);
        // Backing up on wheels, the steering works the other way round.
        if (back && !tracks) steer = -steer;
        float throttle = std::abs(d.speed);
        if (std::abs(err) > 60) throttle *= tracks ? 0.0f : 0.4f;
        if (dist < 5) throttle *= std::max(0.35f, dist / 5);
        in.throttle = back ? -throttle : throttle;
        in.steer = steer;
        in.brake = false;
    }
    if (now() > d.deadline + 1e-9) {
        d.active = false;
        in = VehicleInput{};
        return fail(d.cmd, d.stopping
                               ? "the vehicle did not stop"
                               : "did not reach " +
                                     (d.point ? std::string("the point") : "'" + d.target + "'") +
                                     " in time");
    }
    return true;
}

// Touches reach the input only during the pointer phase; one asked for between frames waits in
// queued_ for the next phase.
void HeadlessRunner::send(std::function<void(Input&)> touch) {
    if (in_pointer_phase_)
        touch(engine_.input());
    else
        queued_.push_back(std::move(touch));
}

void HeadlessRunner::pointer_phase() {
    in_pointer_phase_ = true;
    // Touches that tests asked for between frames.
    for (auto& touch : queued_) touch(engine_.input());
    queued_.clear();
    // Releases and drags still going from earlier frames.
    for (size_t i = 0; i < pending_.size();) {
        Pending& p = pending_[i];
        if (p.kind == Pending::Kind::Release) {
            // Strictly later than the press, so the down and the up never fall in the same frame.
            if (p.start < now()) {
                engine_.input().pointer_up(p.finger, p.to);
                pending_.erase(pending_.begin() + static_cast<long>(i));
                // The next entry has moved into slot i, so the index stays. p must not be used
                // after the erase.
                continue;
            }
        } else {
            const double span = p.end - p.start;
            // How much of the drag is done, held at 1. A 2-second drag from x 0 to x 100 is at 25
            // after 0.5 s. A drag of no length counts as complete, so it jumps to its end and
            // lifts in the next frame.
            const double f = span > 0 ? std::min(1.0, (now() - p.start) / span) : 1.0;
            const Vec2 at = p.from + (p.to - p.from) * static_cast<float>(f);
            if (now() > p.start) engine_.input().pointer_move(p.finger, at);
            if (f >= 1.0 && now() > p.start) {
                engine_.input().pointer_up(p.finger, at);
                pending_.erase(pending_.begin() + static_cast<long>(i));
                continue;
            }
        }
        ++i;
    }
    // Steered before the commands are looked at, so that a drive arriving now lets the commands
    // already due run in this same frame.
    if (drive_.active) steer_drive();
    // A drive holds the script's clock: what follows it is timed from its arrival.
    while (!failed_ && !drive_.active && next_ < commands_.size() &&
           commands_[next_].time + shift_ <= now() + 1e-9) {
        // next_ moves on before the command runs, so each command runs once even if it fails. The
        // reference stays valid only as long as execute adds nothing to commands_.
        const ScriptCommand& c = commands_[next_++];
        execute(c);
    }
    in_pointer_phase_ = false;
}

}  // namespace platform
