// What the game's own frames cost. Each gameplay level is entered as a player would (main menu,
// mode panel, level button, garage) and then left standing, so a frame is what the level's
// managers, triggers, vehicles and HUD do on their own. A made-up scene of 10,000 objects nested
// 8 deep shows how the engine scales past the shipped levels, and the whole campaign played by
// autoplay gives the headless run's speed against real time.
//
// Like game_levels.h, the program uses only what the engine has long offered, so that the same
// file builds against an earlier commit for a before-and-after comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/autoplay.h"
#include "game_levels.h"
#include "platform/core/content.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/register_platform.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"

namespace {

using namespace platform;

using bench::enter_level;
using bench::game_options;
using bench::Level;
using bench::levels;
using game::game_registry;

void BM_LevelFrame(benchmark::State& state) {
    const Level level = levels().at(static_cast<size_t>(state.range(0)));
    Engine e(game_registry(), nullptr, game_options());
    HeadlessRunner r(e);
    std::string err;
    if (!enter_level(e, r, level, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    state.SetLabel(level.name);
    for (int i = 0; i < 60; ++i) r.step();
    const long before = g_allocations;
    for (auto _ : state) r.step();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
    state.counters["components"] = static_cast<double>(e.scene().components().size());
}
BENCHMARK(BM_LevelFrame)->DenseRange(0, 14)->ArgName("level");

// A scene loaded by an engine that has read nothing yet: files parsed, prefabs instantiated,
// textures made.
void BM_ColdSceneLoad(benchmark::State& state) {
    std::vector<std::string> scenes;
    {
        Engine e(game_registry(), nullptr, game_options());
        std::vector<std::string> errors;
        e.content().read_build(errors);
        scenes = e.content().scenes();
    }
    const std::string name = scenes.at(static_cast<size_t>(state.range(0)));
    state.SetLabel(name);
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Engine>(game_registry(), nullptr, game_options());
        state.ResumeTiming();
        if (!e->load_scene_now(name)) {
            state.SkipWithError("the scene did not load");
            return;
        }
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdSceneLoad)->DenseRange(0, 8)->ArgName("scene")->Unit(benchmark::kMicrosecond);

// The same scene loaded again by an engine that has read its files already: a scene change
// during play, as from a level back to the menu.
void BM_WarmSceneLoad(benchmark::State& state) {
    Engine e(game_registry(), nullptr, game_options());
    std::vector<std::string> errors;
    e.content().read_build(errors);
    const std::string name = e.content().scenes().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(name);
    if (!e.load_scene_now(name)) return state.SkipWithError("the scene did not load");
    for (auto _ : state)
        if (!e.load_scene_now(name)) return state.SkipWithError("the scene did not load");
}
BENCHMARK(BM_WarmSceneLoad)->DenseRange(0, 8)->ArgName("scene")->Unit(benchmark::kMicrosecond);

// Turns its object and reads where the tip of the arm below it is, as tool controllers and
// follow cameras do every frame.
class Mover : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Mover>&) {}
    ObjectRef tip;
    Vec3 seen{0, 0, 0};
    void update() override {
        object().rotate_local({0, 0.5f, 0});
        seen += tip.position();
    }
};

// Reads the pose of a part that stays put, as a mission check does.
class Watcher : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Watcher>&) {}
    ObjectRef target;
    Vec3 seen{0, 0, 0};
    void update() override { seen += target.position() + target.forward(); }
};

const Registry& deep_registry() {
    static Registry* r = [] {
        auto* reg = new Registry;
        register_platform_components(*reg);
        reg->add<Mover>("Mover");
        reg->add<Watcher>("Watcher");
        return reg;
    }();
    return *r;
}

template <class T>
T* add(GameObject* o) {
    return static_cast<T*>(o->add_component(std::make_unique<T>(), deep_registry().type_of<T>()));
}

// 1,250 arms of 8 objects, each nested in the one before; the first 100 arms turn at the root,
// 100 more are watched at their tips, and 4 carry a box volume.
void BM_DeepSceneFrame(benchmark::State& state) {
    Engine e(deep_registry(), nullptr, EngineOptions{});
    auto s = std::make_unique<Scene>("deep");
    for (int a = 0; a < 1250; ++a) {
        GameObject* root = s->add_root(std::make_unique<GameObject>("arm", s.get()));
        root->transform().local_position =
            Vec3{static_cast<float>(a % 50) * 4, 0, static_cast<float>(a / 50) * 4};
        GameObject* o = root;
        for (int d = 1; d < 8; ++d) {
            o = o->add_child(std::make_unique<GameObject>("joint", s.get()));
            o->transform().local_position = Vec3{0, 1, 0.5f};
            o->transform().local_rotation = euler(10, 5, 0);
        }
        if (a < 100) add<Mover>(root)->tip = o->ref();
        if (a >= 100 && a < 200) add<Watcher>(root)->target = o->ref();
        if (a >= 200 && a < 204) add<BoxCollider>(o);
    }
    e.set_scene(std::move(s));
    size_t n = 0;
    e.scene().for_each_object([&](GameObject*) { ++n; });
    long frame = 0;
    for (int i = 0; i < 10; ++i) e.frame(static_cast<double>(frame++) / 60);
    const long before = g_allocations;
    for (auto _ : state) e.frame(static_cast<double>(frame++) / 60);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
    state.counters["objects"] = static_cast<double>(n);
}
BENCHMARK(BM_DeepSceneFrame);

// All fifteen levels by autoplay, from the splash scene, with prefs in memory.
void BM_Campaign(benchmark::State& state) {
    for (auto _ : state) {
        Engine e(game_registry(), nullptr, game_options());
        std::vector<std::string> errors;
        e.content().read_build(errors);
        e.load_scene_now(e.content().scenes().front());
        // The per-level lines would break up the report; only the timing is wanted here.
        std::fflush(stdout);
        const int saved = dup(1);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = app::run_autoplay(e);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(null_fd);
        if (rc != 0) {
            state.SkipWithError("autoplay lost a level");
            return;
        }
        const double played = static_cast<double>(e.time().frame_count()) / 60.0;
        state.counters["played_s"] = played;
        state.counters["wall_s"] = wall;
        state.counters["real_time_factor"] = played / wall;
    }
}
BENCHMARK(BM_Campaign)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
