#include "app/soak.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/content.h"
#include "platform/runtime/headless.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace app {

namespace {

constexpr double kFrame = platform::HeadlessRunner::kFrame;

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool is_gameplay(const std::string& scene) { return scene.rfind("gameplay", 0) == 0; }

// The keys a player hits at random: letters, digits, the arrows and the usual others.
SDL_Scancode random_key(uint32_t r) {
    static const SDL_Scancode extra[] = {
        SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,      SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
        SDL_SCANCODE_SPACE,  SDL_SCANCODE_ESCAPE,    SDL_SCANCODE_RETURN, SDL_SCANCODE_TAB,
        SDL_SCANCODE_LSHIFT, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_F3,     SDL_SCANCODE_F11};
    const uint32_t letters = SDL_SCANCODE_Z - SDL_SCANCODE_A + 1;
    const uint32_t digits = SDL_SCANCODE_0 - SDL_SCANCODE_1 + 1;
    r %= letters + digits + std::size(extra);
    if (r < letters) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + r);
    r -= letters;
    if (r < digits) return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + r);
    return extra[r - digits];
}

}  // namespace

Soak::Soak(platform::Engine& e, uint64_t seed, double wall_seconds)
    : engine_(e), seed_(seed), rng_(seed), wall_seconds_(wall_seconds) {
    read_plan();
    open_everything();
    // Links stay in the game: the soak must not start a browser.
    engine_.app().set_url_opener(nullptr);
}

Soak::~Soak() = default;

void Soak::read_plan() {
    const std::string dir = engine_.content().dir() + "/solutions/";
    nlohmann::json plan;
    try {
        plan = nlohmann::json::parse(read_text(dir + "autoplay.json"));
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "soak: %sautoplay.json: %s\n", dir.c_str(), ex.what());
        return;
    }
    for (const auto& run : plan.value("runs", nlohmann::json::array())) {
        Level l;
        l.name = run.value("name", "level");
        l.scene = run.value("scene", "");
        l.solution = read_text(dir + run.value("solution", ""));
        // The way in is the enter script's clicks, in order.
        std::string enter = read_text(dir + run.value("enter", ""));
        const nlohmann::json vars = run.value("vars", nlohmann::json::object());
        for (auto& [k, v] : vars.items()) {
            const std::string key = "{" + k + "}",
                              val = v.is_string() ? v.get<std::string>() : v.dump();
            for (size_t p = enter.find(key); p != std::string::npos; p = enter.find(key, p))
                enter.replace(p, key.size(), val);
        }
        std::istringstream in(enter);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string time, verb, arg;
            if (ls >> time >> verb >> arg && verb == "click") l.clicks.push_back(arg);
        }
        levels_.push_back(std::move(l));
    }
    entered_.assign(levels_.size(), 0);
    solved_.assign(levels_.size(), 0);
}

// Every level and mode open, and coins to buy paint with: the soak goes everywhere at once.
void Soak::open_everything() {
    platform::Prefs& p = engine_.prefs();
    for (const auto* locks : {game::keys::lockF, game::keys::lockL, game::keys::lockE})
        for (int k = 1; k <= 4; ++k) p.set_int(locks[k], 1);
    p.set_int(game::keys::loadermode, 1);
    p.set_int(game::keys::excvatormode, 1);
    p.set_int(game::keys::coins, 1000000);
}

bool Soak::done() const {
    if (started_ == 0) return false;
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - started_) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
    return spent >= wall_seconds_;
}

double Soak::elapsed() {
    // Mostly a display frame, sometimes a fast display (a picture with no game frame, drawn
    // between the last two steps), sometimes a slow one (several frames, the last drawn), and
    // now and then the longest frame the window allows.
    const uint32_t r = roll(100);
    if (r < 70) return kFrame;
    if (r < 82) return r % 2 ? 1.0 / 144 : 1.0 / 120;
    if (r < 97) return kFrame * (2 + roll(5));
    return 0.25 + 0.2 * std::uniform_real_distribution<double>(0, 1)(rng_);
}

// --- events ------------------------------------------------------------------------------------

void Soak::key(SDL_Scancode code, bool down) {
    if (down && keys_down_[code]) return;
    keys_down_[code] = down ? 1 : 0;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = SDL_GetWindowID(window_);
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = code;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&ev);
    if (down) {
        ++key_presses_;
        if (!engine_.controls().capturing().empty()) ++remaps_;
    }
}

void Soak::hold_key(SDL_Scancode code, int passes) {
    if (keys_down_[code]) return;
    key(code, true);
    held_.push_back({code, pass_ + passes});
}

void Soak::release_all_keys() {
    for (const HeldKey& h : held_) key(h.code, false);
    held_.clear();
}

void Soak::mouse(bool down, platform::Vec2 px) {
    // Pixels from the bottom left to window points from the top left.
    const int x = static_cast<int>(px.x * static_cast<float>(win_w_) / static_cast<float>(px_w_));
    const int y =
        win_h_ - static_cast<int>(px.y * static_cast<float>(win_h_) / static_cast<float>(px_h_));
    mouse_move(px);
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = SDL_GetWindowID(window_);
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
    SDL_PushEvent(&ev);
    mouse_down_ = down;
    mouse_at_ = px;
}

void Soak::mouse_move(platform::Vec2 px) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(window_);
    ev.motion.x = static_cast<int>(px.x * static_cast<float>(win_w_) / static_cast<float>(px_w_));
    ev.motion.y =
        win_h_ - static_cast<int>(px.y * static_cast<float>(win_h_) / static_cast<float>(px_h_));
    ev.motion.state = mouse_down_ ? SDL_BUTTON_LMASK : 0;
    SDL_PushEvent(&ev);
}

void Soak::finger(bool down, int id, platform::Vec2 px) {
    SDL_Event ev{};
    ev.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = px.x / static_cast<float>(px_w_);
    ev.tfinger.y = 1 - px.y / static_cast<float>(px_h_);
    ev.tfinger.pressure = 1;
    SDL_PushEvent(&ev);
    finger_down_ = down;
}

void Soak::window_event(Uint8 what, int a, int b) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(window_);
    ev.window.event = what;
    ev.window.data1 = a;
    ev.window.data2 = b;
    SDL_PushEvent(&ev);
}

// --- what the player sees ----------------------------------------------------------------------

bool Soak::reachable(const std::string& name, platform::Vec2& at) {
    platform::UiSystem& ui = engine_.ui();
    const platform::GameObject* o = ui.topmost_button(
        engine_.scene(), [&](const platform::GameObject& g) { return g.name() == name; });
    if (!o) return false;
    at = ui.screen_rect(*o->find_component<platform::RectTransform>()).center();
    return true;
}

std::vector<std::pair<std::string, platform::Vec2>> Soak::buttons() {
    std::vector<std::pair<std::string, platform::Vec2>> out;
    platform::Scene& s = engine_.scene();
    platform::UiSystem& ui = engine_.ui();
    std::vector<const platform::GameObject*> shown;
    s.for_each_object([&](const platform::GameObject* o) {
        if (!o->active_in_hierarchy()) return;
        const auto* b = o->find_component<platform::Button>();
        if (!b || !b->enabled() || !o->find_component<platform::RectTransform>()) return;
        // The quit dialog's Yes ends the game: the soak plays until its time is up.
        for (const platform::Binding& k : b->click)
            if (k.kind == platform::Binding::Kind::Call && k.handler == "yes") return;
        shown.push_back(o);
    });
    for (const platform::GameObject* o : shown)
        if (ui.topmost_button(s, [o](const platform::GameObject& g) { return &g == o; }))
            out.emplace_back(
                o->name(), ui.screen_rect(*o->find_component<platform::RectTransform>()).center());
    return out;
}

void Soak::click(platform::Vec2 at) {
    if (mouse_down_) return;
    mouse(true, at);
    mouse_until_ = pass_ + 1 + static_cast<int>(roll(3));
    ++clicks_;
}

bool Soak::action_key(const std::string& action, SDL_Scancode& code) {
    const platform::Controls::Action* a = engine_.controls().find(action);
    if (!a) return false;
    std::vector<int> keys;
    for (int c : a->codes)
        if (c < platform::Controls::kPadBase) keys.push_back(c);
    if (keys.empty()) return false;
    code = static_cast<SDL_Scancode>(keys[roll(static_cast<uint32_t>(keys.size()))]);
    return true;
}

// --- the player --------------------------------------------------------------------------------

void Soak::act(SDL_Window* window, int win_w, int win_h, int px_w, int px_h) {
    window_ = window;
    win_w_ = std::max(1, win_w);
    win_h_ = std::max(1, win_h);
    px_w_ = std::max(1, px_w);
    px_h_ = std::max(1, px_h);
    if (started_ == 0) {
        started_ = SDL_GetPerformanceCounter();
        if (levels_.empty()) std::fprintf(stderr, "soak: no levels to play\n");
    }
    ++pass_;
    ++scene_pass_;
    if (minimised_until_ >= 0) {
        if (pass_ >= minimised_until_) {
            window_event(SDL_WINDOWEVENT_RESTORED);
            minimised_until_ = -1;
        }
        return;
    }
    if (!engine_.has_scene()) return;
    for (size_t i = 0; i < held_.size();) {
        if (pass_ >= held_[i].until) {
            key(held_[i].code, false);
            held_.erase(held_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    if (mouse_down_ && pass_ >= mouse_until_) mouse(false, mouse_at_);
    if (finger_down_ && pass_ >= finger_until_) finger(false, 7, mouse_at_);
    // A capture waits for a key: give it one, or now and then the key it already has.
    if (!engine_.controls().capturing().empty() && chance(0.3)) {
        hold_key(random_key(static_cast<uint32_t>(rng_())), 2);
        return;
    }
    if (is_gameplay(scene_name_))
        level_step();
    else
        menu_step();
}

void Soak::noise(bool gentle) {
    const uint32_t r = roll(gentle ? 6 : 10);
    SDL_Scancode code{};
    switch (r) {
        case 0:
            if (action_key("camera", code)) {
                hold_key(code, 2);
                ++camera_switches_;
            }
            break;
        case 1:
            hold_key(SDL_SCANCODE_F3, 2);
            break;
        case 2: {
            const int w = 320 + static_cast<int>(roll(961));
            const int h = 200 + static_cast<int>(roll(521));
            SDL_SetWindowSize(window_, w, h);
            window_event(SDL_WINDOWEVENT_SIZE_CHANGED, w, h);
            ++resizes_;
            break;
        }
        case 3:
            window_event(SDL_WINDOWEVENT_MINIMIZED);
            minimised_until_ = pass_ + 1 + static_cast<int>(roll(3));
            ++minimises_;
            break;
        case 4:
        case 5:
            mouse_move({static_cast<float>(roll(static_cast<uint32_t>(px_w_))),
                        static_cast<float>(roll(static_cast<uint32_t>(px_h_)))});
            break;
        case 6:
        case 7:
            hold_key(random_key(static_cast<uint32_t>(rng_())), 1 + static_cast<int>(roll(30)));
            break;
        case 8:
            // Anywhere: sliders, panels, empty sky.
            click({static_cast<float>(roll(static_cast<uint32_t>(px_w_))),
                   static_cast<float>(roll(static_cast<uint32_t>(px_h_)))});
            break;
        default: {
            SDL_Event ev{};
            ev.type = SDL_CONTROLLERBUTTONDOWN;
            ev.cbutton.button = static_cast<Uint8>(roll(SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1));
            ev.cbutton.state = SDL_PRESSED;
            SDL_PushEvent(&ev);
            ev.type = SDL_CONTROLLERBUTTONUP;
            ev.cbutton.state = SDL_RELEASED;
            SDL_PushEvent(&ev);
            break;
        }
    }
}

void Soak::start_visit() {
    if (levels_.empty()) return;
    if (next_in_order_ >= order_.size()) {
        order_.resize(levels_.size());
        for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::shuffle(order_.begin(), order_.end(), rng_);
        next_in_order_ = 0;
    }
    target_ = static_cast<int>(order_[next_in_order_++]);
    // Now and then the menu is played with first: panels, settings, remaps, sliders.
    menu_dwell_ = chance(0.35) ? 60 + static_cast<int>(roll(600)) : 0;
}

void Soak::menu_step() {
    if (scene_name_ == "mainmenu" && scene_pass_ == 1) start_visit();
    if (mouse_down_) return;
    if (menu_dwell_ > 0) {
        --menu_dwell_;
        if (chance(0.15)) {
            auto b = buttons();
            if (!b.empty() && chance(0.7))
                click(b[roll(static_cast<uint32_t>(b.size()))].second);
            else
                noise(false);
        }
        return;
    }
    if (chance(0.03)) noise(chance(0.5));
    if (target_ < 0 || scene_pass_ % 20 != 0) return;
    // The deepest step of the way in that shows now: the level button once its mode's panel is
    // open, the garage's select button once in the garage.
    const std::vector<std::string>& way = levels_[static_cast<size_t>(target_)].clicks;
    platform::Vec2 at{0, 0};
    for (size_t i = way.size(); i-- > 0;)
        if (reachable(way[i], at)) {
            // Shopping on the way through a garage.
            if (i + 1 == way.size() && chance(0.3)) {
                auto b = buttons();
                if (!b.empty()) at = b[roll(static_cast<uint32_t>(b.size()))].second;
            }
            click(at);
            return;
        }
    // Lost in a panel: back out, or try anything.
    if (chance(0.5)) {
        SDL_Scancode code{};
        if (action_key("pause", code)) hold_key(code, 2);
    } else {
        auto b = buttons();
        if (!b.empty()) click(b[roll(static_cast<uint32_t>(b.size()))].second);
    }
}

void Soak::level_step() {
    if (solving_) {
        // While a solution plays, only what leaves the game's own course alone: the camera,
        // the readout, the window's size, minimising, the mouse; a pause now and then breaks
        // the solution off, and the level goes on at random.
        if (chance(0.02)) noise(true);
        if (chance(0.0015)) {
            SDL_Scancode code{};
            if (action_key("pause", code)) {
                hold_key(code, 2);
                ++pauses_;
            }
        }
        return;
    }
    if (mouse_down_ || finger_down_) return;
    if (solution_over_) {
        // The level is won: one of its panel's buttons, or anything else shown, in a while.
        if (chance(0.02)) {
            auto b = buttons();
            if (!b.empty()) click(b[roll(static_cast<uint32_t>(b.size()))].second);
        }
        return;
    }
    if (scene_pass_ >= visit_end_) {
        leave_level();
        return;
    }
    if (!chance(0.08)) return;
    const uint32_t r = roll(100);
    SDL_Scancode code{};
    static const char* const drive[] = {"forward", "forward", "back", "left", "right", "brake"};
    static const char* const tools[] = {"liftup",      "liftdown",  "tiltup",      "tiltdown",
                                        "bucketin",    "bucketout", "swingleft",   "swingright",
                                        "craneup",     "cranedown", "cranemidout", "cranemidin",
                                        "cranetipout", "cranetipin"};
    if (r < 40) {
        if (engine_.input().is_mobile_platform() && chance(0.5)) {
            // The on-screen controls lie along the bottom of the screen.
            const platform::Vec2 at{static_cast<float>(roll(static_cast<uint32_t>(px_w_))),
                                    static_cast<float>(roll(static_cast<uint32_t>(px_h_ / 3)))};
            mouse_at_ = at;
            finger(true, 7, at);
            finger_until_ = pass_ + 10 + static_cast<int>(roll(110));
        } else if (action_key(drive[roll(std::size(drive))], code)) {
            hold_key(code, 10 + static_cast<int>(roll(110)));
        }
    } else if (r < 60) {
        if (action_key(tools[roll(std::size(tools))], code))
            hold_key(code, 5 + static_cast<int>(roll(55)));
    } else if (r < 70) {
        // A tool button held with the mouse, or whatever else was picked.
        auto b = buttons();
        if (!b.empty()) {
            mouse(true, b[roll(static_cast<uint32_t>(b.size()))].second);
            mouse_until_ = pass_ + 5 + static_cast<int>(roll(55));
            ++clicks_;
        }
    } else if (r < 78) {
        if (action_key("pause", code)) {
            hold_key(code, 2);
            ++pauses_;
        }
    } else if (r < 85) {
        if (action_key("camera", code)) {
            hold_key(code, 2);
            ++camera_switches_;
        }
    } else if (r < 95) {
        auto b = buttons();
        if (!b.empty()) click(b[roll(static_cast<uint32_t>(b.size()))].second);
    } else {
        noise(false);
    }
}

void Soak::leave_level() {
    if (mouse_down_ || pass_ < leave_wait_ || !chance(0.05)) return;
    // Pause, then whatever the pause panel offers (resume, restart, home), by turns, until the
    // scene goes.
    auto b = buttons();
    if (!paused_for_leaving_ || b.empty()) {
        SDL_Scancode code{};
        if (action_key("pause", code)) {
            hold_key(code, 2);
            ++pauses_;
        }
        // The pause panel comes after its advert.
        leave_wait_ = pass_ + 150;
        paused_for_leaving_ = true;
        return;
    }
    paused_for_leaving_ = false;
    click(b[roll(static_cast<uint32_t>(b.size()))].second);
    leave_wait_ = pass_ + 60;
}

void Soak::pointer_phase(uint64_t frame) {
    if (!engine_.has_scene()) return;
    if (engine_.scene().serial() != scene_serial_) {
        // A new scene: its first frame is this one.
        scene_serial_ = engine_.scene().serial();
        scene_name_ = engine_.scene().name();
        scene_pass_ = 0;
        ++scenes_;
        runner_.reset();
        solving_ = solution_over_ = paused_for_leaving_ = false;
        if (is_gameplay(scene_name_)) {
            // Which level: the mode's level number, as the level manager reads it.
            int n = -1;
            if (scene_name_ == "gameplayForklift") n = game::handoff::levelnoF;
            if (scene_name_ == "gameplayLoader") n = game::handoff::levelnoL;
            if (scene_name_ == "gameplayExcvator") n = game::handoff::levelnoE;
            int li = -1;
            for (size_t i = 0; i < levels_.size(); ++i)
                if (levels_[i].scene == scene_name_ && levels_[i].name.size() > 2 &&
                    levels_[i].name.back() - '0' == n)
                    li = static_cast<int>(i);
            level_ = li;
            if (li >= 0) {
                ++entered_[static_cast<size_t>(li)];
                // Every level is won now and then, the ones never won yet more often.
                solving_ = chance(solved_[static_cast<size_t>(li)] == 0 ? 0.8 : 0.4);
            }
            if (li >= 0)
                std::printf("soak: frame %llu: %s, %s\n", static_cast<unsigned long long>(frame),
                            levels_[static_cast<size_t>(li)].name.c_str(),
                            solving_ ? "by its solution" : "at random");
            // At once: a run that dies next still says where it was.
            std::fflush(stdout);
            if (solving_) {
                // Hands off first: a key or button still held from the menu would drive too.
                release_all_keys();
                if (mouse_down_) mouse(false, mouse_at_);
                if (finger_down_) finger(false, 7, mouse_at_);
                runner_ = std::make_unique<platform::HeadlessRunner>(
                    engine_, platform::HeadlessRunner::Hook::None);
                std::string error;
                const Level& l = levels_[static_cast<size_t>(li)];
                // A solution counts its coins from none, as autoplay's way in sets them.
                engine_.prefs().set_int(game::keys::coins, 0);
                drive_ = {};
                if (!runner_->load_script(l.solution, error, static_cast<double>(frame) * kFrame)) {
                    std::fprintf(stderr, "soak: %s: %s\n", l.name.c_str(), error.c_str());
                    runner_.reset();
                    solving_ = false;
                }
            }
            visit_end_ = 200 + static_cast<int>(roll(1200));
        }
    }
    if (!runner_) return;
    // The window's input has just set the driving input from the keys, none of them held: the
    // solution's own input goes on from where it left it, as in a headless run.
    engine_.vehicles().input() = drive_;
    runner_->pointer_phase_of(frame);
    drive_ = engine_.vehicles().input();
    if (!runner_->error().empty()) {
        std::printf("soak: frame %llu: %s: the solution broke off (%s)\n",
                    static_cast<unsigned long long>(frame),
                    level_ >= 0 ? levels_[static_cast<size_t>(level_)].name.c_str() : "?",
                    runner_->error().c_str());
        std::fflush(stdout);
        ++solutions_broken_;
        runner_.reset();
        solving_ = false;
    } else if (runner_->script_done()) {
        if (level_ >= 0) ++solved_[static_cast<size_t>(level_)];
        runner_.reset();
        solving_ = false;
        solution_over_ = true;
    }
}

void Soak::report(uint64_t frames) const {
    int played = 0, won = 0, visits = 0;
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (entered_[i] > 0) ++played;
        if (solved_[i] > 0) ++won;
        visits += entered_[i];
    }
    std::printf(
        "soak: seed %llu: %llu game frames (%.0f s of play), %llu pictures; %d of %zu levels "
        "played (%d visits), %d won by their solution (%d solutions broken off); %d scenes, "
        "%d clicks, %d key presses, %d pauses, %d camera switches, %d remap keys, %d resizes, "
        "%d minimised\n",
        static_cast<unsigned long long>(seed_), static_cast<unsigned long long>(frames),
        static_cast<double>(frames) * kFrame, static_cast<unsigned long long>(pictures_), played,
        levels_.size(), visits, won, solutions_broken_, scenes_, clicks_, key_presses_, pauses_,
        camera_switches_, remaps_, resizes_, minimises_);
    std::fflush(stdout);
}

}  // namespace app
