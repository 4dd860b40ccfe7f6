#include "platform/runtime/headless.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/numbers.h"
#include "platform/core/printable.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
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
        static const std::map<std::string, std::pair<size_t, size_t>> arity = {
            {"click", {1, 1}},         {"press", {1, 1}},      {"release", {1, 1}},
            {"slide", {2, 2}},         {"drag", {5, 5}},       {"put", {1, 2}},
            {"move", {4, 4}},          {"drive", {2, 2}},      {"set-int", {2, 2}},
            {"set-float", {2, 2}},     {"quit", {0, 0}},       {"expect-shown", {1, 1}},
            {"expect-hidden", {1, 1}}, {"expect-int", {2, 2}}, {"expect-scene", {1, 1}},
            {"drive-to", {1, 4}},      {"stop", {0, 0}},       {"pointer-down", {3, 3}},
            {"pointer-move", {3, 3}},  {"pointer-up", {3, 3}}, {"input", {3, 3}},
            {"screen", {2, 2}},        {"mobile", {1, 1}},     {"start-int", {2, 2}},
            {"start-float", {2, 2}},   {"capture", {1, 1}},    {"start-static", {2, 2}},
            {"scene", {1, 1}}};
        auto it = arity.find(c.verb);
        if (it == arity.end()) {
            error = "script line " + std::to_string(n) + ": unknown command '" + c.verb + "'";
            return false;
        }
        if (c.args.size() < it->second.first || c.args.size() > it->second.second) {
            error = "script line " + std::to_string(n) + ": wrong number of arguments for '" +
                    c.verb + "'";
            return false;
        }
        if (const std::string bad = bad_number(c); !bad.empty()) {
            error = "script line " + std::to_string(n) + ": " + bad;
            return false;
        }
        if (c.verb == "start-static" && !engine_.registry().has_static(c.args[0])) {
            error = "script line " + std::to_string(n) + ": no whole-number static is named '" +
                    c.args[0] + "'";
            return false;
        }
        if (c.verb == "start-int" || c.verb == "start-float" || c.verb == "start-static") {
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

std::string HeadlessRunner::bad_number(const ScriptCommand& c) {
    // Which arguments of a verb are numbers, and of what kind. Checked when the script is read,
    // so that a bad value stops the run before it starts instead of halfway through.
    enum class Num { Real, Int, Float };
    struct NumericArgs {
        const char* verb;
        size_t first;
        Num kind;
        size_t count = 99;  // how many from `first`: all the rest unless told
    };
    static const NumericArgs numeric[] = {
        {"slide", 1, Num::Real},        {"drag", 0, Num::Real},
        {"move", 1, Num::Real},         {"drive", 0, Num::Real},
        {"set-int", 1, Num::Int},       {"set-float", 1, Num::Float},
        {"expect-int", 1, Num::Int},    {"pointer-down", 0, Num::Int, 1},
        {"pointer-down", 1, Num::Real}, {"pointer-move", 0, Num::Int, 1},
        {"pointer-move", 1, Num::Real}, {"pointer-up", 0, Num::Int, 1},
        {"pointer-up", 1, Num::Real},   {"input", 0, Num::Real},
        {"screen", 0, Num::Int},        {"mobile", 0, Num::Int},
        {"start-int", 1, Num::Int},     {"start-float", 1, Num::Float},
        {"capture", 0, Num::Int},       {"start-static", 1, Num::Int}};
    // A key the store would refuse stops the script here, before the run.
    static const char* const keyed[] = {"set-int", "set-float", "start-int", "start-float",
                                        "expect-int"};
    for (const char* verb : keyed)
        if (c.verb == verb && c.args[0].size() > Prefs::kMaxKeySize)
            return "the key '" + c.args[0].substr(0, 40) + "...' is longer than " +
                   std::to_string(Prefs::kMaxKeySize) + " bytes";
    for (const NumericArgs& s : numeric) {
        if (c.verb != s.verb) continue;
        for (size_t i = s.first; i < c.args.size() && i < s.first + s.count; ++i) {
            const std::string& a = c.args[i];
            double d = 0;
            int n = 0;
            float f = 0;
            const bool ok = s.kind == Num::Int     ? parse_int(a, n)
                            : s.kind == Num::Float ? parse_float(a, f)
                                                   : parse_finite(a, d);
            if (!ok)
                return std::string("expected ") +
                       (s.kind == Num::Int     ? "an int"
                        : s.kind == Num::Float ? "a finite float"
                                               : "a finite number") +
                       ", got '" + a + "'";
        }
        // A drag's length is a time too: an endless drag never lets the script end.
        double length = 0;
        if (c.verb == std::string("drag") &&
            (!parse_finite(c.args[4], length) || length < 0 || length > kMaxTime))
            return "a drag lasts from 0 to " + std::to_string(static_cast<int>(kMaxTime)) +
                   " seconds";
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

bool HeadlessRunner::script_done() const {
    return next_ >= commands_.size() && pending_.empty() && !drive_.active;
}

void HeadlessRunner::step() {
    engine_.frame(now());
    ++frame_;
}

bool HeadlessRunner::run_until(double seconds) {
    while (!failed_ && !engine_.app().quit_requested() && now() <= seconds + 1e-9) step();
    return !failed_;
}

bool HeadlessRunner::run_script(double tail) {
    while (!failed_ && !engine_.app().quit_requested() && !script_done()) step();
    if (failed_) return false;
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
        if (!found && o->active_in_hierarchy() && o->name() == name &&
            o->find_component<RectTransform>())
            found = o;
    });
    return found;
}

Vec2 HeadlessRunner::centre_of(GameObject* o) {
    return engine_.ui().screen_rect(*o->find_component<RectTransform>()).center();
}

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
    const Vec2 p = o ? centre_of(o) : Vec2{0, 0};
    send([f, p](Input& in) { in.pointer_up(f, p); });
    held_.erase(it);
    return true;
}

namespace {
// The collider that stands for an object's volume: its own, else the first one below it.
BoxCollider* volume_of(GameObject* o, bool want_trigger) {
    BoxCollider* best = nullptr;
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
    const Vec3 goal = tv ? tv->world_center() : t->transform().position();
    const Vec3 from = vv ? vv->world_center() : v->transform().position();
    v->transform().set_position(v->transform().position() + (goal - from));
    return true;
}

bool HeadlessRunner::execute(const ScriptCommand& c) {
    const auto& a = c.args;
    auto num = [](const std::string& s, double& out) { return parse_finite(s, out); };
    // What is not input reaches a recording as written; input it sees as the game gets it.
    static const char* const kept[] = {"put", "move", "set-int", "set-float", "quit"};
    if (recorder_)
        for (const char* k : kept)
            if (c.verb == k) {
                std::string l = c.verb;
                for (const std::string& x : a) l += " " + x;
                recorder_->note(l);
            }
    if (c.verb == "pointer-down" || c.verb == "pointer-move" || c.verb == "pointer-up") {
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
    if (c.verb == "input") {
        double t = 0, st = 0, b = 0;
        if (!num(a[0], t) || !num(a[1], st) || !num(a[2], b)) return fail(c, "expected numbers");
        VehicleInput& in = engine_.vehicles().input();
        in.throttle = static_cast<float>(t);
        in.steer = static_cast<float>(st);
        in.brake = b != 0;
        return true;
    }
    if (c.verb == "screen") {
        int w = 0, h = 0;
        if (!parse_int(a[0], w) || !parse_int(a[1], h) || w < 1 || h < 1)
            return fail(c, "expected a screen size in pixels");
        engine_.set_screen_size(w, h);
        return true;
    }
    if (c.verb == "mobile") {
        int m = 0;
        if (!parse_int(a[0], m)) return fail(c, "expected 0 or 1");
        engine_.input().set_mobile_platform(m != 0);
        return true;
    }
    if (c.verb == "capture") {
        int code = 0;
        if (!parse_int(a[0], code)) return fail(c, "expected a key code");
        return engine_.controls().offer(code, engine_.prefs()) ||
               fail(c, "no binding waits for a key");
    }
    if (c.verb == "scene") {
        std::vector<std::string> errors;
        // Only a scene of the build: the name comes from a file on the player's disk.
        if (!engine_.content().read_build(errors) || !engine_.content().in_build(a[0]))
            return fail(c, "no scene of the build is named '" + a[0] + "'");
        engine_.request_scene(a[0]);
        return true;
    }
    if (c.verb == "click") return click(a[0]) || fail(c, "nothing shown is named '" + a[0] + "'");
    if (c.verb == "press") return press(a[0]) || fail(c, "nothing shown is named '" + a[0] + "'");
    if (c.verb == "release") return release(a[0]) || fail(c, "'" + a[0] + "' is not held");
    if (c.verb == "slide") {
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
    if (c.verb == "drag") {
        double v[5];
        for (int i = 0; i < 5; ++i)
            if (!num(a[static_cast<size_t>(i)], v[i])) return fail(c, "expected numbers");
        const Vec2 from{static_cast<float>(v[0]), static_cast<float>(v[1])};
        const Vec2 to{static_cast<float>(v[2]), static_cast<float>(v[3])};
        engine_.input().pointer_down(0, from);
        pending_.push_back({Pending::Kind::Drag, 0, from, to, now(), now() + v[4]});
        return true;
    }
    if (c.verb == "put") {
        const std::string veh = a.size() == 2 ? a[0] : "";
        const std::string tgt = a.back();
        return put(veh, tgt) || fail(c, "no shown vehicle or target for 'put " +
                                            (veh.empty() ? "" : veh + " ") + tgt + "'");
    }
    if (c.verb == "move") {
        GameObject* o = engine_.scene().find_active(a[0]).ptr();
        double x, y, z;
        if (!o) return fail(c, "nothing shown is named '" + a[0] + "'");
        if (!num(a[1], x) || !num(a[2], y) || !num(a[3], z)) return fail(c, "expected numbers");
        o->transform().set_position(
            {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
        return true;
    }
    if (c.verb == "drive") {
        double t, s;
        if (!num(a[0], t) || !num(a[1], s)) return fail(c, "expected numbers");
        engine_.vehicles().input().brake = false;
        engine_.vehicles().input().throttle = static_cast<float>(t);
        engine_.vehicles().input().steer = static_cast<float>(s);
        return true;
    }
    if (c.verb == "drive-to") {
        // drive-to TARGET [SPEED [SECONDS]] or drive-to X Z [SPEED [SECONDS]]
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
            return fail(
                c, "expected seconds, from 0 to " + std::to_string(static_cast<int>(kMaxTime)));
        if (a.size() > next + 2) return fail(c, "too many arguments");
        d.speed = static_cast<float>(std::clamp(speed, -1.0, 1.0));
        d.started = now();
        d.deadline = now() + limit;
        d.active = true;
        drive_ = d;
        return steer_drive();
    }
    if (c.verb == "stop") {
        Drive d;
        d.cmd = c;
        d.stopping = true;
        d.started = now();
        d.deadline = now() + 10;
        d.active = true;
        drive_ = d;
        return steer_drive();
    }
    if (c.verb == "set-int") {
        int v = 0;
        if (!parse_int(a[1], v)) return fail(c, "expected an int");
        return engine_.prefs().set_int(a[0], v) || fail(c, engine_.prefs().rejection());
    }
    if (c.verb == "set-float") {
        float v = 0;
        if (!parse_float(a[1], v)) return fail(c, "expected a float");
        return engine_.prefs().set_float(a[0], v) || fail(c, engine_.prefs().rejection());
    }
    if (c.verb == "expect-shown" || c.verb == "expect-hidden") {
        const bool want = c.verb == "expect-shown";
        const bool shown = static_cast<bool>(engine_.scene().find_active(a[0]));
        if (shown != want)
            return fail(c, "expected '" + a[0] + "' to be " + (want ? "shown" : "hidden"));
        return true;
    }
    if (c.verb == "expect-int") {
        int v = 0;
        if (!parse_int(a[1], v)) return fail(c, "expected an int");
        const int got = engine_.prefs().get_int(a[0]);
        if (got != v)
            return fail(c, "expected " + a[0] + "=" + a[1] + ", found " + std::to_string(got));
        return true;
    }
    if (c.verb == "expect-scene") {
        if (engine_.scene().name() != a[0])
            return fail(c, "expected scene '" + a[0] + "', in '" + engine_.scene().name() + "'");
        return true;
    }
    if (c.verb == "quit") {
        engine_.app().quit();
        return true;
    }
    return fail(c, "unknown command");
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
        const float err = std::atan2(f.y * to.x - f.x * to.y, glm::dot(f, to)) * 57.2957795f;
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
            if (p.start < now()) {
                engine_.input().pointer_up(p.finger, p.to);
                pending_.erase(pending_.begin() + static_cast<long>(i));
                continue;
            }
        } else {
            const double span = p.end - p.start;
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
    if (drive_.active) steer_drive();
    // A drive holds the script's clock: what follows it is timed from its arrival.
    while (!failed_ && !drive_.active && next_ < commands_.size() &&
           commands_[next_].time + shift_ <= now() + 1e-9) {
        const ScriptCommand& c = commands_[next_++];
        execute(c);
    }
    in_pointer_phase_ = false;
}

}  // namespace platform
