#pragma once
// Test harness: an engine with fresh in-memory services, the game's registry, and the headless
// runner's frame loop and script verbs. Each harness starts as a fresh app start: the game's
// statics are reset to their app-start values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "state/register_game.h"

#ifndef SITEWORK_SOURCE_DIR
#define SITEWORK_SOURCE_DIR "."
#endif
#ifndef SITEWORK_GENERATED_DIR
#define SITEWORK_GENERATED_DIR "."
#endif

namespace sw_test {

inline const platform::Registry& game_registry() { return game::game_registry(); }

inline platform::EngineOptions default_options() {
    platform::EngineOptions o;
    o.content_dir = std::string(SITEWORK_SOURCE_DIR) + "/content";
    o.asset_dirs = {SITEWORK_GENERATED_DIR};
    o.trace = true;
    o.capture_log = true;
    return o;
}

// The times of the trace lines that end with each of `wanted`, in that order; fewer times
// than wanted when the order breaks.
inline std::vector<double> times_in_order(const std::vector<std::string>& trace,
                                          const std::vector<std::string>& wanted) {
    std::vector<double> at;
    size_t w = 0;
    for (const std::string& l : trace) {
        if (w == wanted.size()) break;
        const std::string& s = wanted[w];
        if (l.size() >= s.size() && l.compare(l.size() - s.size(), s.size(), s) == 0) {
            at.push_back(std::stod(l));
            ++w;
        }
    }
    return at;
}

class Harness {
public:
    explicit Harness(platform::EngineOptions o = default_options(),
                     std::unique_ptr<platform::Prefs> prefs = nullptr)
        : opts_(o) {
        const_cast<platform::Registry&>(game_registry()).reset_statics();
        engine_ = std::make_unique<platform::Engine>(game_registry(), std::move(prefs), o);
        runner_ = std::make_unique<platform::HeadlessRunner>(*engine_);
    }

    platform::Engine& engine() { return *engine_; }
    platform::HeadlessRunner& runner() { return *runner_; }
    platform::Prefs& prefs() { return engine_->prefs(); }
    platform::Scene& scene() { return engine_->scene(); }
    const std::vector<std::string>& ad_calls() { return engine_->ads().calls(); }
    const std::vector<std::string>& trace() { return engine_->trace().lines(); }

    // Loads a scene of the real content at once; a load error fails the test.
    void load(const std::string& name) {
        std::vector<std::string> errors;
        const bool ok = engine_->load_scene_now(name, &errors);
        for (auto& e : errors) ADD_FAILURE() << e;
        ASSERT_TRUE(ok) << "scene " << name << " did not load";
    }
    // Runs n frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) runner_->step();
    }
    // Runs frames until the run's clock has advanced by at least s seconds.
    void seconds(double s) {
        const double end = runner_->now() + s;
        while (runner_->now() < end - 1e-9) runner_->step();
    }
    double now() const { return runner_->now(); }
    // Runs a script to its end (times are absolute, from the start of the run), then `tail`
    // seconds more; a script error fails the test.
    void script(const std::string& text, double tail = 0) {
        std::string err;
        ASSERT_TRUE(runner_->load_script(text, err)) << err;
        ASSERT_TRUE(runner_->run_script(tail)) << runner_->error();
    }
    std::string scene_name() { return engine_->has_scene() ? engine_->scene().name() : ""; }

    platform::ObjectRef find(const std::string& name) { return scene().find(name); }
    platform::ObjectRef find_active(const std::string& name) { return scene().find_active(name); }
    template <class T>
    T* component(const std::string& object_name) {
        auto o = scene().find(object_name);
        return o ? o.ptr()->find_component<T>() : nullptr;
    }
    // Whether a trace line ending with `what` exists ("ad interstitial", "scene mainmenu").
    bool traced(const std::string& what) {
        for (auto& l : trace())
            if (l.size() >= what.size() &&
                l.compare(l.size() - what.size(), what.size(), what) == 0)
                return true;
        return false;
    }

private:
    platform::EngineOptions opts_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<platform::HeadlessRunner> runner_;
};

}  // namespace sw_test
