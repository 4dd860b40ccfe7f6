// One frame of each gameplay scene and the menu at 1280x720, drawn by the game's renderer on
// whatever GL SDL's offscreen driver gives (Mesa's software rasteriser on a machine without a
// GPU), with and without the shadow map, with the 3D view at full resolution and at 0.75; and
// the heap allocations of a steady frame. First of all the floor: a frame that only clears the
// target and presents it, which no frame of the game can beat; each case reports its time as a
// multiple of it (floor_ratio), which stays steadier from machine to machine than the times.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "app/gl_window.h"
#include "app/render/gl.h"
#include "app/render/renderer.h"
#include "game_levels.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "platform/soil/soil_field.h"
#include "state/register_game.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Level {
    const char* scene;
    const char* script;  // gets the level going: the instruction dismissed, the vehicle moving
};
const Level kLevels[] = {
    {"gameplayForklift", "0.5 click instructionok\n1.0 drive 1 0\n"},
    {"gameplayLoader", "0.5 click InstructionOK\n1.0 drive 1 0\n"},
    {"gameplayExcvator", "0.5 click InstructionOK\n1.0 drive 1 0\n"},
    {"mainmenu", ""},
};

app::OffscreenGl& context() {
    static app::OffscreenGl gl;
    return gl;
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The floor's time a frame, from the first benchmark of the run; 0 until it has run.
double g_floor_ms = 0;

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

platform::EngineOptions engine_options() {
    platform::EngineOptions eo = bench::game_options();
    eo.screen_width = kWidth;
    eo.screen_height = kHeight;
    return eo;
}

// Times the renderer drawing the engine's scene as it stands, then a whole steady frame of
// the game as the window runs it (the engine's frame with the renderer in its render phase),
// counting the heap allocations of both.
void time_frames(benchmark::State& state, platform::Engine& e, platform::HeadlessRunner& runner,
                 bool shadows, float view_scale = 1) {
    std::string error;
    app::render::Framebuffer fb;
    app::render::Renderer r;
    if (!fb.create(kWidth, kHeight, error) || !r.init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    r.settings().shadows = shadows;
    r.settings().view_scale = view_scale;
    // SITEWORK_EVERY_SURFACE_RECEIVES=1 times the frame with every surface looking in the
    // shadow map, to compare with the choice of receivers.
    if (const char* every = std::getenv("SITEWORK_EVERY_SURFACE_RECEIVES"); every && *every == '1')
        r.settings().choose_receivers = false;
    fb.bind();
    // The first frames upload textures, merge the level and fill the text cache.
    for (int i = 0; i < 5; ++i) r.draw(e, kWidth, kHeight, nullptr);
    gl::Finish();
    const long before = g_allocations;
    const double cpu_before = process_cpu_ms();
    const double start = now_ms();
    for (auto _ : state) {
        r.draw(e, kWidth, kHeight, nullptr);
        gl::Finish();  // the frame is done when the pixels are
    }
    const double frames = static_cast<double>(state.iterations());
    if (g_floor_ms > 0) state.counters["floor_ratio"] = (now_ms() - start) / frames / g_floor_ms;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations - before) / frames);
    // The work of all threads, the rasteriser's among them: what a frame costs a machine with
    // fewer cores than this one, and much steadier than the time on a busy one.
    state.counters["all_threads_cpu_ms"] = (process_cpu_ms() - cpu_before) / frames;
    e.on_render = [&] { r.draw(e, kWidth, kHeight, nullptr); };
    for (int i = 0; i < 10; ++i) runner.step();
    const long frame_before = g_allocations;
    constexpr int kFrames = 30;
    for (int i = 0; i < kFrames; ++i) runner.step();
    state.counters["allocs_per_game_frame"] =
        static_cast<double>(g_allocations - frame_before) / kFrames;
    e.on_render = nullptr;
    state.counters["draws"] = r.stats().draws;
    state.counters["shadow_draws"] = r.stats().shadow_draws;
    state.counters["triangles"] = r.stats().triangles;
    state.counters["culled"] = r.stats().culled;
    state.counters["patch_triangles"] = r.stats().patches;
    state.counters["receivers"] = r.stats().receivers;
}

// The floor: the target cleared as a frame clears it and the frame finished, nothing drawn.
void BM_Floor(benchmark::State& state) {
    state.SetLabel("clear and present, 1280x720");
    if (!context().ok()) {
        state.SkipWithError(context().error().c_str());
        return;
    }
    std::string error;
    app::render::Framebuffer fb;
    if (!fb.create(kWidth, kHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    fb.bind();
    gl::Viewport(0, 0, kWidth, kHeight);
    gl::ClearColor(0.4f, 0.5f, 0.6f, 1);
    auto frame = [] {
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl::Finish();
    };
    for (int i = 0; i < 5; ++i) frame();
    const double start = now_ms();
    for (auto _ : state) frame();
    g_floor_ms = (now_ms() - start) / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = g_floor_ms;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The scaled view's own cost: a frame with no scene, so nothing but the clear and, below full
// resolution, the stretch of the 3D view's target over the screen.
void BM_Present(benchmark::State& state) {
    const float view_scale = static_cast<float>(state.range(0)) / 100;
    state.SetLabel("no scene, 3D at " + std::to_string(state.range(0)) + "%");
    if (!context().ok()) {
        state.SkipWithError(context().error().c_str());
        return;
    }
    platform::Engine e(game::game_registry(), nullptr, engine_options());
    platform::HeadlessRunner runner(e);
    time_frames(state, e, runner, false, view_scale);
}
BENCHMARK(BM_Present)
    ->Arg(100)
    ->Arg(75)
    ->Arg(50)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DrawScene(benchmark::State& state) {
    const Level& level = kLevels[state.range(0)];
    const bool shadows = state.range(1) != 0;
    const float view_scale = static_cast<float>(state.range(2)) / 100;
    state.SetLabel(std::string(level.scene) + (shadows ? " shadows" : " no shadows") +
                   (view_scale < 1 ? " 3D at " + std::to_string(state.range(2)) + "%" : ""));
    if (!context().ok()) {
        state.SkipWithError(context().error().c_str());
        return;
    }
    platform::Engine e(game::game_registry(), nullptr, engine_options());
    if (!e.load_scene_now(level.scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    platform::HeadlessRunner runner(e);
    std::string error;
    runner.load_script(level.script, error);
    runner.run_until(2.5);
    time_frames(state, e, runner, shadows, view_scale);
}
BENCHMARK(BM_DrawScene)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}, {100, 75, 50}})
    ->ArgNames({"scene", "shadows", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The level entered from the menu and played by its solution for `seconds`; false (the state
// told why) if that cannot be done here.
bool play_level(benchmark::State& state, platform::Engine& e, platform::HeadlessRunner& runner,
                const bench::Level& level, double seconds) {
    if (!context().ok()) {
        state.SkipWithError(context().error().c_str());
        return false;
    }
    std::string error;
    if (!bench::enter_level(e, runner, level, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    const std::string solution = bench::read_text(bench::kContent + "/solutions/" + level.solution);
    if (!runner.load_script(solution, error, runner.now()) ||
        !runner.run_until(runner.now() + seconds)) {
        state.SkipWithError((error.empty() ? runner.error() : error).c_str());
        return false;
    }
    return true;
}

// The same frame in every level of the game, entered from the main menu as a player would and
// played for a few seconds by its solution: which level is the heaviest to draw.
void BM_DrawLevel(benchmark::State& state) {
    const bench::Level level = bench::levels().at(static_cast<size_t>(state.range(0)));
    const bool shadows = state.range(1) != 0;
    state.SetLabel(level.name + (shadows ? " shadows" : " no shadows"));
    platform::Engine e(game::game_registry(), nullptr, engine_options());
    platform::HeadlessRunner runner(e);
    if (!play_level(state, e, runner, level, 4.5)) return;
    time_frames(state, e, runner, shadows);
}
BENCHMARK(BM_DrawLevel)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 14, 1), {1, 0}})
    ->ArgNames({"level", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The frame the game is held to on a software rasteriser (1280x720, shadowed, at most 8.3 ms
// with the 3D view at 0.75 of the screen or more): each mode's first level a few seconds into
// its solution, and the excavator's two-load level in the middle of its second scoop, at full
// resolution and at 0.75.
void BM_DrawTarget(benchmark::State& state) {
    struct Case {
        const char* level;
        double seconds;
    };
    static constexpr Case kCases[] = {{"forklift level 0", 4.5},
                                      {"loader level 0", 4.5},
                                      {"excavator level 0", 4.5},
                                      {"excavator level 2", 16.5}};
    const Case& c = kCases[state.range(0)];
    const float view_scale = static_cast<float>(state.range(1)) / 100;
    state.SetLabel(std::string(c.level) + (c.seconds > 10 ? " mid-scoop" : "") + ", 3D at " +
                   std::to_string(state.range(1)) + "%");
    bench::Level level;
    for (const bench::Level& l : bench::levels())
        if (l.name == c.level) level = l;
    platform::Engine e(game::game_registry(), nullptr, engine_options());
    platform::HeadlessRunner runner(e);
    if (!play_level(state, e, runner, level, c.seconds)) return;
    time_frames(state, e, runner, true, view_scale);
}
BENCHMARK(BM_DrawTarget)
    ->ArgsProduct({{0, 1, 2, 3}, {100, 75}})
    ->ArgNames({"case", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The soil's share of a frame: the excavator's two-load level in the middle of its second
// scoop (a heap in the truck's bed, a hollow in the pile, the bucket digging), drawn with its
// fields and with their drawing taken away.
void BM_DrawSoil(benchmark::State& state) {
    const bool soil = state.range(0) != 0;
    state.SetLabel(soil ? "excavator level 2, soil drawn" : "excavator level 2, soil not drawn");
    bench::Level level;
    for (const bench::Level& l : bench::levels())
        if (l.name == "excavator level 2") level = l;
    platform::Engine e(game::game_registry(), nullptr, engine_options());
    platform::HeadlessRunner runner(e);
    if (!play_level(state, e, runner, level, 16.5)) return;
    if (!soil)
        for (platform::SoilField* f : platform::SoilField::all()) f->material = {};
    time_frames(state, e, runner, state.range(1) != 0);
}
BENCHMARK(BM_DrawSoil)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"soil", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
