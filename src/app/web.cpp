#ifdef __EMSCRIPTEN__
#include "app/web.h"

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>

#include "app/driving_controls.h"
#include "app/render/renderer.h"
#include "platform/ads/ads.h"
#include "platform/core/content.h"
#include "platform/core/input.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "platform/ui/ui.h"

namespace app::web {

namespace {

// Frame times per scene, for the page's measurements.
struct FrameStats {
    long frames = 0;
    double total_ms = 0;
    double worst_ms = 0;
};

constexpr double kStep = platform::HeadlessRunner::kFrame;
// A third of a second, the longest frame the window lets the game see.
constexpr int kMostStepsPerFrame = 20;

platform::Engine* g_engine = nullptr;
std::map<std::string, FrameStats> g_stats;
std::string g_autoplay_state = "off";
std::string g_reply;  // the last answer handed to the page, alive until the next question
// Of the last picture.
int g_smallest_text = 0;
float g_view_scale = 1;
std::vector<platform::Rect> g_driving;

std::string url_parameter(const char* name) {
    const std::string script =
        std::string("new URLSearchParams(location.search).get('") + name + "') || ''";
    return emscripten_run_script_string(script.c_str());
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::function<bool()> g_frame;

void main_loop_step() {
    if (!g_frame()) emscripten_cancel_main_loop();
}

}  // namespace

struct Session::Autoplay {
    platform::HeadlessRunner runner;
    std::string scene;     // where the solution starts
    std::string solution;  // its script file
    bool started = false;
    explicit Autoplay(platform::Engine& e) : runner(e) {}
};

Session::Session(platform::Engine& engine) : engine_(engine) {
    g_engine = &engine;
    prefs_writes_ = engine.prefs().disk_writes();
    engine.app().set_progress_keeper([] { EM_ASM(Module.siteworkKeepProgress()); });
    const std::string name = url_parameter("autoplay");
    if (name.empty()) return;
    // Only a solution that the content lists can be asked for: the name picks one of its runs.
    const std::string dir = engine.content().dir() + "/solutions/";
    nlohmann::json plan = nlohmann::json::parse(read_text(dir + "autoplay.json"), nullptr, false);
    if (plan.is_discarded()) plan = nlohmann::json::object();
    for (auto& run : plan.value("runs", nlohmann::json::array())) {
        if (run.value("solution", "") != name + ".txt") continue;
        // The runner takes the pointer phase for its own touches; the page's still come first.
        auto page_input = engine.on_pointer_phase;
        autoplay_ = std::make_unique<Autoplay>(engine);
        auto runner_input = engine.on_pointer_phase;
        engine.on_pointer_phase = [page_input, runner_input] {
            if (page_input) page_input();
            runner_input();
        };
        autoplay_->scene = run.value("scene", "");
        autoplay_->solution = dir + name + ".txt";
        g_autoplay_state = "waiting for " + autoplay_->scene;
        return;
    }
    g_autoplay_state = "failed: no solution named " + name;
}

Session::~Session() {
    engine_.app().set_progress_keeper(nullptr);
    g_engine = nullptr;
}

void Session::note_picture(const render::FrameStats& stats, const DrivingControls* controls) {
    g_smallest_text = stats.smallest_text;
    g_view_scale = stats.view_scale;
    g_driving.clear();
    if (controls)
        for (const DrivingControls::Shape& s : controls->shapes()) g_driving.push_back(s.rect);
}

bool Session::page_away() const {
    return EM_ASM_INT(return Module.siteworkPageAway ? Module.siteworkPageAway() : 0) != 0;
}

void Session::frame(double t) {
    const double begin = emscripten_get_now();
    if (autoplay_) {
        Autoplay& a = *autoplay_;
        // The solution's times count from its scene's first frame.
        auto step = [&] {
            if (!a.started && engine_.scene().name() == a.scene) {
                std::string error;
                a.started = true;
                g_autoplay_state = a.runner.load_script_file(a.solution, error, a.runner.now())
                                       ? "playing"
                                       : "failed: " + error;
            }
            a.runner.step();
        };
        // Fixed steps, as the solution was written for, caught up with the clock: a slow
        // browser plays the level slower, never differently. Only the last step is drawn.
        auto render = std::exchange(engine_.on_render, nullptr);
        for (int i = 1; i < kMostStepsPerFrame && a.runner.now() + kStep < t; ++i) step();
        engine_.on_render = std::move(render);
        step();
        if (a.started && g_autoplay_state == "playing") {
            if (!a.runner.error().empty())
                g_autoplay_state = "failed: " + a.runner.error();
            else if (a.runner.script_done())
                g_autoplay_state = "done";
        }
    } else {
        engine_.frame(t);
    }
    FrameStats& s = g_stats[engine_.scene().name()];
    const double ms = emscripten_get_now() - begin;
    ++s.frames;
    s.total_ms += ms;
    s.worst_ms = std::max(s.worst_ms, ms);

    // The prefs file lives in memory until IndexedDB has it: copy it out after each write,
    // and let the store know how the copy fares (the file write itself always works here).
    if (engine_.prefs().disk_writes() != prefs_writes_) {
        prefs_writes_ = engine_.prefs().disk_writes();
        EM_ASM(Module.siteworkPersist());
    }
    using HostCopy = platform::Prefs::HostCopy;
    const int copy = EM_ASM_INT(return Module.siteworkHostCopy());
    engine_.prefs().set_host_copy(copy == 1   ? HostCopy::Failing
                                  : copy == 2 ? HostCopy::Unavailable
                                  : copy == 3 ? HostCopy::Elsewhere
                                              : HostCopy::Kept);
}

void run_main_loop(std::function<bool()> frame) {
    g_frame = std::move(frame);
    emscripten_set_main_loop(main_loop_step, 0, 1);
    __builtin_unreachable();
}

}  // namespace app::web

// What the page (and its tests) can ask. Each answer stays valid until the next call.
extern "C" {

// The scene, the autoplay's state, the prefs writes and the frame times per scene, as JSON.
EMSCRIPTEN_KEEPALIVE const char* sitework_state() {
    using app::web::g_engine;
    nlohmann::json j;
    j["scene"] = g_engine ? g_engine->scene().name() : "";
    j["autoplay"] = app::web::g_autoplay_state;
    j["prefs_writes"] = g_engine ? g_engine->prefs().disk_writes() : 0;
    j["mobile"] = g_engine && g_engine->input().is_mobile_platform();
    // Frames the game has run: it stands still while the page is away.
    j["frames"] = g_engine ? g_engine->time().frame_count() : 0;
    // The 3D view's resolution in the last picture, as a share of the screen's.
    j["view_scale"] = app::web::g_view_scale;
    // The stand-in's full-screen advert takes every press while it shows.
    j["advert"] = g_engine && g_engine->ads().interstitial_until > g_engine->ads().now;
    nlohmann::json frames = nlohmann::json::object();
    for (auto& [scene, s] : app::web::g_stats)
        frames[scene] = {{"frames", s.frames},
                         {"mean_ms", s.frames ? s.total_ms / static_cast<double>(s.frames) : 0},
                         {"worst_ms", s.worst_ms}};
    j["frame_ms"] = frames;
    app::web::g_reply = j.dump();
    return app::web::g_reply.c_str();
}

// The screen rectangle of the first shown UI object of that name, "x y w h" in canvas pixels
// from the top left, or "" when none is shown.
EMSCRIPTEN_KEEPALIVE const char* sitework_ui_rect(const char* name) {
    using app::web::g_engine;
    app::web::g_reply.clear();
    if (!g_engine) return "";
    const platform::RectTransform* found = nullptr;
    g_engine->scene().for_each_object([&](platform::GameObject* o) {
        if (!found && o->active_in_hierarchy() && o->name() == name)
            found = o->find_component<platform::RectTransform>();
    });
    if (!found) return "";
    const platform::Rect r = g_engine->ui().screen_rect(*found);
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", static_cast<double>(r.min.x),
                  static_cast<double>(g_engine->screen_height() - r.max.y),
                  static_cast<double>(r.max.x - r.min.x), static_cast<double>(r.max.y - r.min.y));
    app::web::g_reply = text;
    return app::web::g_reply.c_str();
}

// Every control a finger can reach now, as JSON: the shown buttons and sliders that a press at
// their centre reaches, with the rectangle where a press reaches them, and the driving
// controls; each as {name, x, y, w, h} in canvas pixels from the top left. Beside them the
// smallest text of the last picture, in pixels.
EMSCRIPTEN_KEEPALIVE const char* sitework_ui_controls() {
    using app::web::g_engine;
    nlohmann::json controls = nlohmann::json::array();
    auto add = [&](const std::string& name, const platform::Rect& r) {
        const float h = static_cast<float>(g_engine->screen_height());
        controls.push_back({{"name", name},
                            {"x", r.min.x},
                            {"y", h - r.max.y},
                            {"w", r.size().x},
                            {"h", r.size().y}});
    };
    if (g_engine && g_engine->has_scene()) {
        platform::UiSystem& ui = g_engine->ui();
        platform::Scene& scene = g_engine->scene();
        scene.for_each_object([&](platform::GameObject* o) {
            if (!o->active_in_hierarchy()) return;
            auto* rt = o->find_component<platform::RectTransform>();
            auto* b = o->find_component<platform::Button>();
            auto* sl = o->find_component<platform::Slider>();
            if (!rt || (!(b && b->enabled() && b->interactable) && !(sl && sl->enabled()))) return;
            const platform::Rect c = ui.touch_rect(*rt);
            const platform::Rect r{ui.to_screen(c.min), ui.to_screen(c.max)};
            // Covered by something shown over it, it cannot be touched.
            for (platform::GameObject* h = ui.hit_test(scene, r.center()); h; h = h->parent())
                if (h->find_component<platform::Button>() ||
                    h->find_component<platform::Slider>()) {
                    if (h == o) add(o->name(), r);
                    break;
                }
        });
    }
    for (size_t i = 0; i < app::web::g_driving.size(); ++i)
        add("driving" + std::to_string(i), app::web::g_driving[i]);
    nlohmann::json j;
    j["controls"] = controls;
    j["smallest_text"] = app::web::g_smallest_text;
    app::web::g_reply = j.dump();
    return app::web::g_reply.c_str();
}

// The text of the first shown UI object of that name, or "" when none is shown.
EMSCRIPTEN_KEEPALIVE const char* sitework_ui_text(const char* name) {
    using app::web::g_engine;
    app::web::g_reply.clear();
    if (!g_engine || !g_engine->has_scene()) return "";
    g_engine->scene().for_each_object([&](platform::GameObject* o) {
        if (!app::web::g_reply.empty() || !o->active_in_hierarchy() || o->name() != name) return;
        if (auto* t = o->find_component<platform::Text>()) app::web::g_reply = t->get_text();
    });
    return app::web::g_reply.c_str();
}

// Starts the frame times afresh, so that a measurement covers only what follows.
EMSCRIPTEN_KEEPALIVE void sitework_reset_frame_stats() { app::web::g_stats.clear(); }
}
#endif
