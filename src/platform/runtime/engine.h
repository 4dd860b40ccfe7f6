#pragma once
// The engine: owns the services and the loaded scene, and runs one frame at a time in a fixed
// order: start(), fixed physics steps with their trigger events, pointer events, update(),
// sequences, late_update(), render, deferred removals, prefs flush, then a requested load.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/core/host.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/services.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/controls.h"

namespace platform {

class PhysicsWorld;
class UiSystem;
class Vehicles;
class Views;
class AudioBackend;
class Content;
class Particles;

struct EngineOptions {
    std::string content_dir;              // holds build.json, scenes/, prefabs/
    std::vector<std::string> asset_dirs;  // where sounds and other files are looked up
    bool banners = true;
    bool interstitials = true;
    bool mobile = false;
    bool trace = false;
    bool capture_log = false;
    // Save the prefs only when a scene changes and at the end rather than soon after every
    // change: each save still goes fully to disk, but a run that plays through the whole game
    // (autoplay) does not stall on the disk for every coin. The game itself saves at once.
    bool batch_saves = false;
    int screen_width = 1280;
    int screen_height = 720;
};

// Trace lines of a headless run: "2.02 scene Loading".
class Trace {
public:
    bool enabled = false;
    bool echo = false;  // print to stdout
    double now = 0;
    void line(const std::string& what);
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

class Engine final : public Host {
public:
    Engine(const Registry& registry, std::unique_ptr<Prefs> prefs, EngineOptions opts);
    ~Engine() override;

    // The engine whose services the free functions below reach.
    static Engine& current();
    static bool has_current();

    const Registry& registry() const { return registry_; }
    Prefs& prefs() { return *prefs_; }
    // Puts another store in place (a replay played on a store of its own) and hands back the
    // one that was there.
    std::unique_ptr<Prefs> swap_prefs(std::unique_ptr<Prefs> p);
    Ads& ads() { return ads_; }
    Input& input() { return input_; }
    App& app() { return app_; }
    DebugLog& debug_log() { return log_; }
    Time& time() override { return time_; }
    Trace& trace() { return trace_; }
    Scheduler& scheduler() override { return scheduler_; }
    PhysicsWorld& physics() { return *physics_; }
    UiSystem& ui() { return *ui_; }
    Vehicles& vehicles() { return *vehicles_; }
    Views& views() { return *views_; }
    Controls& controls() { return controls_; }
    AudioBackend& audio() { return *audio_; }
    Content& content() { return *content_; }
    Particles& particles() { return *particles_; }
    const EngineOptions& options() const { return opts_; }

    Scene& scene() { return *scene_; }
    bool has_scene() const { return scene_ != nullptr; }
    // Loads at once (app start, tests). Returns false with errors when the file is bad.
    bool load_scene_now(const std::string& name, std::vector<std::string>* errors = nullptr);
    // Loads at the end of the current frame.
    void request_scene(const std::string& name) { pending_scene_ = name; }
    const std::optional<std::string>& pending_scene() const { return pending_scene_; }
    // Installs an already built scene (tests that build objects in code).
    void set_scene(std::unique_ptr<Scene> s);

    // One whole frame at unscaled time t (seconds since the run began).
    void frame(double t);
    // Optional per-frame hooks of the front end.
    std::function<void()> on_pointer_phase;  // feeds input before routing (scripts)
    std::function<void()> on_render;
    std::function<void()> on_fixed_step;  // after each fixed physics step
    // How far the clock has run past the last fixed step, in steps (0..1): a renderer that
    // keeps the last two steps' poses draws bodies this far between them.
    double fixed_step_fraction() const;
    // A front end that steps whole frames on a fixed timeline and draws between them says how
    // much real time has passed since the last frame; the fraction above counts it too.
    void set_time_since_frame(double seconds) { since_frame_ = seconds; }
    // Screen size in pixels; the UI canvas is 1280x720 scaled to it.
    int screen_width() const { return opts_.screen_width; }
    int screen_height() const { return opts_.screen_height; }
    void set_screen_size(int w, int h);

    // Called when the own active flag of a UI object is changed by code or a binding.
    void note_ui_visibility(const GameObject& o, bool shown) override;
    void note_call(const std::string& what) { trace_.line("call " + what); }
    bool loading() const { return loading_; }
    // A requested scene failed to load (its errors went to stderr).
    bool load_failed() const { return load_failed_; }
    void set_audio(std::unique_ptr<AudioBackend> a);

private:
    void unload_scene();
    void observe_prefs();

    const Registry& registry_;
    EngineOptions opts_;
    std::unique_ptr<Prefs> prefs_;
    Ads ads_;
    Input input_;
    App app_;
    DebugLog log_;
    Time time_;
    Trace trace_;
    Scheduler scheduler_;
    Controls controls_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<Vehicles> vehicles_;
    std::unique_ptr<Views> views_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<Particles> particles_;
    std::unique_ptr<Scene> scene_;
    std::optional<std::string> pending_scene_;
    bool announce_scene_ = false;
    bool loading_ = false;
    bool quit_done_ = false;
    bool load_failed_ = false;
    double physics_acc_ = 0;
    double since_frame_ = 0;
    Engine* previous_ = nullptr;
};

// Service access for components.
Prefs& prefs();
Ads& ads();
Input& input();
App& app();
DebugLog& debug_log();
Time& time();
Vehicles& vehicles();
Controls& controls();
AudioBackend& audio();
Scene& scene();
void load_scene(const std::string& name);
void destroy(const ObjectRef& obj);

}  // namespace platform
