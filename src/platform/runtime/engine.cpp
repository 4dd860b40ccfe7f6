/*
 * Builds the services, brings scenes in and out, and drives each frame through its phases. A new
 * engine becomes the current one, which the free functions at the end reach, and gives the place
 * back when destroyed, so nested engines must end in reverse order of their making. Scenes,
 * whether read from a file or built in code, come in through set_scene(), once the old scene and
 * what the services hold of it are gone. A load asked for with request_scene() waits for the end
 * of the frame, so the phases before it all work on one scene.
 */
#include "platform/runtime/engine.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/audio/audio.h"
#include "platform/core/content.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/runtime/scene_loader.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"

namespace platform {

namespace {
Engine* g_current = nullptr;
}

void Trace::line(const std::string& what) {
    if (!enabled) return;
    char t[32];
    // Two decimals, so 2.017 gives "2.02 "; a time too long for the buffer is cut short.
    std::snprintf(t, sizeof t, "%.2f ", now);
    std::string l = t + what;
    if (echo) std::printf("%s\n", l.c_str());
    lines_.push_back(std::move(l));
}

// Members are initialised in the order the header declares them, so opts_ must stay ahead of ads_
// and content_, which read it; opts itself has been moved from by then. Null prefs are replaced by
// a new store.
Engine::Engine(const Registry& registry, std::unique_ptr<Prefs> prefs, EngineOptions opts)
    : registry_(registry),
      opts_(std::move(opts)),
      prefs_(prefs ? std::move(prefs) : std::make_unique<Prefs>()),
      ads_(opts_.banners, opts_.interstitials),
      content_(std::make_unique<Content>(opts_.content_dir, opts_.asset_dirs)),
      physics_(std::make_unique<PhysicsWorld>()),
      ui_(std::make_unique<UiSystem>(*this)),
      vehicles_(std::make_unique<Vehicles>()),
      views_(std::make_unique<Views>()),
      audio_(std::make_unique<AudioBackend>()),
      particles_(std::make_unique<Particles>()) {
    previous_ = g_current;
    g_current = this;
    input_.set_mobile_platform(opts_.mobile);
    log_.set_capture(opts_.capture_log);
    trace_.enabled = opts_.trace;
    observe_prefs();
    ads_.set_observer([this](const std::string& call) { trace_.line("ad " + call); });
    app_.set_url_observer([this](const std::string& url) { trace_.line("link " + url); });
}

void Engine::observe_prefs() {
    prefs_->set_observer([this](std::string_view k, std::string_view v) {
        trace_.line("prefs " + std::string(k) + "=" + std::string(v));
    });
}

// The leaving store loses its observer first, because that calls into this engine and the caller
// may keep the store for longer. The new store must not be null. Neither one is flushed here.
std::unique_ptr<Prefs> Engine::swap_prefs(std::unique_ptr<Prefs> p) {
    prefs_->set_observer(nullptr);
    std::swap(prefs_, p);
    observe_prefs();
    return p;
}

Engine::~Engine() {
    // The scene goes while this engine is still current, since components such as Camera reach
    // Engine::current() when disabled. The flush follows, so that prefs changed on the way out are
    // saved too.
    unload_scene();
    sweep_stand_ins();
    prefs_->flush();
    g_current = previous_;
    leave();
}

// Needs an engine to exist; has_current() tells.
Engine& Engine::current() { return *g_current; }
bool Engine::has_current() { return g_current != nullptr; }

void Engine::set_screen_size(int w, int h) {
    opts_.screen_width = w;
    opts_.screen_height = h;
}

void Engine::note_ui_visibility(const GameObject& o, bool shown) {
    // Flags set while a scene is being built are not changes the player sees, so they stay out of
    // the trace.
    if (loading_) return;
    trace_.line((shown ? "shown " : "hidden ") + o.name());
}

void Engine::unload_scene() {
    if (!scene_) return;
    // The services are cleared between unload() and reset() because some, such as the views, hold
    // plain pointers to the scene's components, which must be dropped before the scene is freed.
    scene_->unload();
    scheduler_.clear();
    physics_->clear();
    ui_->clear();
    vehicles_->clear();
    views_->clear();
    particles_->clear();
    scene_.reset();
}

void Engine::set_scene(std::unique_ptr<Scene> s) {
    unload_scene();
    scene_ = std::move(s);
    loading_ = true;
    scene_->for_each_object([&](GameObject* o) {
        for (auto& c : o->components()) {
            // A component that has no type yet is attached here, with its type looked up in the
            // registry.
            if (!c->type()) c->attach(o, registry_.type_of(*c));
            if (auto* b = dynamic_cast<Rigidbody*>(c.get())) physics_->add(b);
            if (auto* k = dynamic_cast<BoxCollider*>(c.get())) physics_->add(k);
        }
        if (o->find_component<RectTransform>()) o->set_ui(true);
    });
    // Activation calls on_enable on the active objects, in scene order.
    for (auto& r : scene_->roots()) {
        // Done only after the walk above, so that on_enable finds the bodies and colliders of the
        // whole scene already in the physics.
        r->set_live();
        r->refresh_active(true);
    }
    loading_ = false;
    // The trace line waits for the next frame(), and so carries that frame's time.
    announce_scene_ = true;
}

// The old scene is gone before the file is read, and a failed load still installs whatever was
// built of the new one. With no list to fill, the errors go to stderr.
bool Engine::load_scene_now(const std::string& name, std::vector<std::string>* errors) {
    std::vector<std::string> local;
    std::vector<std::string>& errs = errors ? *errors : local;
    unload_scene();
    auto s = std::make_unique<Scene>(name);
    loading_ = true;
    const bool ok = load_scene_file(name, *s, registry_, *content_, errs);
    loading_ = false;
    if (!ok && !errors)
        for (auto& e : errs) std::fprintf(stderr, "%s\n", e.c_str());
    set_scene(std::move(s));
    return ok;
}

void Engine::frame(double t) {
    time_.begin_frame(t);
    trace_.now = t;
    ads_.now = t;
    // The rest of the frame can then count on having a scene.
    if (!scene_) set_scene(std::make_unique<Scene>("empty"));
    if (announce_scene_) {
        trace_.line("scene " + scene_->name());
        announce_scene_ = false;
    }
    Scene& scene = *scene_;

    scene.for_each_active(Phase::Start, [&scene](Behaviour& c) {
        c.mark_started();
        scene.note_state(c);
        c.start();
    });

    // Time left over is carried on: from zero, a frame 2.5 steps long runs two steps and keeps
    // half a step for the next frame.
    physics_acc_ += time_.delta_time();
    constexpr double kStep = PhysicsWorld::kStep;
    // The small allowance lets a sum that rounding left just under a whole step count as one.
    while (physics_acc_ + 1e-9 >= kStep) {
        physics_acc_ -= kStep;
        scene.for_each_active(Phase::FixedUpdate,
                              [](Behaviour& c) { c.fixed_update(static_cast<float>(kStep)); });
        physics_->step(static_cast<float>(kStep));
        if (on_fixed_step) on_fixed_step();
    }

    input_.begin_frame();
    // The hook sits between begin_frame() and route(), so input it feeds reaches the UI in this
    // same frame, ahead of update().
    if (on_pointer_phase) on_pointer_phase();
    ui_->route(scene, input_.events());

    scene.for_each_active(Phase::Update, [](Behaviour& c) { c.update(); });

    scheduler_.run(time_.time(), time_.frame_count());

    scene.for_each_active(Phase::LateUpdate, [](Behaviour& c) { c.late_update(); });
    // On the scaled clock: paused, the smoke stands still too.
    particles_->step(time_.delta_time());

    if (on_render) on_render();

    scene_->flush_destroyed();
    sweep_stand_ins();
    // The window game saves as values change (the store spaces the saves out); a headless
    // run saves as a scene changes, and at the end.
    if (!opts_.batch_saves)
        prefs_->autosave(t);
    else if (pending_scene_ && prefs_->dirty())
        prefs_->flush();
    // Frames may still run after a quit is asked for; quit_done_ keeps the save and the trace line
    // to the first of them.
    if (app_.quit_requested() && !quit_done_) {
        quit_done_ = true;
        prefs_->flush();
        trace_.line("quit");
    }
    // Once a quit is requested, a waiting load is not carried out.
    if (pending_scene_ && !app_.quit_requested()) {
        std::string name = *pending_scene_;
        // Emptied before the load, so that a request made during it, from an on_enable for
        // instance, stands for the next frame instead of being wiped.
        pending_scene_.reset();
        std::vector<std::string> errors;
        if (!load_scene_now(name, &errors)) {
            for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
            // Stays set for the rest of the run, even if a later load succeeds.
            load_failed_ = true;
        }
    }
}

double Engine::fixed_step_fraction() const {
    // A quarter step left over and half a step of real time since give 0.75. The clamp also covers
    // the hair below zero that the allowance in frame() can leave.
    return std::clamp((physics_acc_ + since_frame_) / PhysicsWorld::kStep, 0.0, 1.0);
}

// Each of these needs a current engine, and scene() a scene in it as well.
Prefs& prefs() { return Engine::current().prefs(); }
Ads& ads() { return Engine::current().ads(); }
Controls& controls() { return Engine::current().controls(); }
Input& input() { return Engine::current().input(); }
App& app() { return Engine::current().app(); }
DebugLog& debug_log() { return Engine::current().debug_log(); }
Time& time() { return Engine::current().time(); }
Vehicles& vehicles() { return Engine::current().vehicles(); }
Particles& particles() { return Engine::current().particles(); }
AudioBackend& audio() { return Engine::current().audio(); }
Scene& scene() { return Engine::current().scene(); }
// Only notes the name; of several requests in one frame the last one wins.
void load_scene(const std::string& name) { Engine::current().request_scene(name); }
void destroy(const ObjectRef& obj) { obj.destroy(); }

}  // namespace platform

namespace platform {
// The backend in place until now is destroyed here, so references got from audio() before this
// must not be used again.
void Engine::set_audio(std::unique_ptr<AudioBackend> a) { audio_ = std::move(a); }
}  // namespace platform
