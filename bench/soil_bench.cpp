// One fixed step of the largest soil field a level may hold (160 x 160 cells) with a bucket
// digging through its heap: the bucket's cut taken out of the columns it passes, what it holds
// poured a little way off, and the relaxation of the rectangle that changed. First the grid on
// its own, then the field and a SoilTool as a level runs them (the tool's cut, push, pour and
// grains, the field's relaxation and the wake of the bodies over what changed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/register_platform.h"
#include "platform/runtime/engine.h"
#include "platform/soil/soil_field.h"
#include "platform/soil/soil_grid.h"
#include "platform/soil/soil_tool.h"

namespace {

using platform::SoilGrid;

SoilGrid busiest_field() {
    SoilGrid g(160, 160, 100, 0, 4000, 34);
    for (int z = 0; z < 160; ++z)
        for (int x = 0; x < 160; ++x) {
            const int r = std::max(std::abs(x - 80), std::abs(z - 80));
            g.set(x, z, 100 + std::max(0, 2000 - r * 60));
        }
    g.settle();
    return g;
}

void BM_SoilStepWithBucketDigging(benchmark::State& state) {
    SoilGrid g = busiest_field();
    int step = 0;
    for (auto _ : state) {
        // A bucket 1.2 m wide, its edge 0.3 m deep, crossing the heap at 0.5 m/s.
        const int x0 = 40 + (step / 12) % 80;
        int held = 0;
        for (int z = 74; z < 86; ++z)
            for (int x = x0; x < x0 + 3; ++x) held += g.take(x, z, 300);
        // And pours it where it went before.
        for (int z = 74; z < 86 && held > 0; ++z) {
            const int put = g.add(std::max(0, x0 - 20), z, std::min(held, 2000));
            held -= put;
        }
        benchmark::DoNotOptimize(g.relax());
        ++step;
    }
}
BENCHMARK(BM_SoilStepWithBucketDigging)->Unit(benchmark::kMicrosecond);

void BM_SoilStepAtRest(benchmark::State& state) {
    SoilGrid g = busiest_field();
    for (auto _ : state) benchmark::DoNotOptimize(g.relax());
}
BENCHMARK(BM_SoilStepAtRest)->Unit(benchmark::kMicrosecond);

// A bucket 1 m wide and 1.1 m high crossing a 160 x 160 field's heap and back, 0.4 m a second,
// its edge half a metre into the soil; full, it tips over the field's far side and pours, then
// digs again.
void BM_FieldStepWithToolDigging(benchmark::State& state) {
    using namespace platform;
    Registry registry;
    register_platform_components(registry);
    Engine engine(registry, nullptr, EngineOptions{});
    auto scene = std::make_unique<Scene>("soil");
    auto field_obj = std::make_unique<GameObject>("field", scene.get());
    auto* field = static_cast<SoilField*>(field_obj->add_component(std::make_unique<SoilField>()));
    field->cells_x = 160;
    field->cells_z = 160;
    field->surface = 0.1f;
    field->ceiling = 4;
    field->heap = {0, 2.0f, 0};
    field->heap_radius = 5.5f;
    auto bucket_obj = std::make_unique<GameObject>("bucket", scene.get());
    auto* tool = static_cast<SoilTool*>(bucket_obj->add_component(std::make_unique<SoilTool>()));
    tool->cut_size = {1.0f, 1.1f, 1.0f};
    tool->capacity = 500;
    tool->pour_angle = 100;
    GameObject* bucket = scene->add_root(std::move(bucket_obj));
    scene->add_root(std::move(field_obj));
    engine.set_scene(std::move(scene));
    engine.frame(0);
    constexpr float dt = 1.0f / 60;
    int step = 0;
    for (auto _ : state) {
        // Across the heap and back over 30 s; tipped at the far end while it holds soil.
        const float phase = std::fmod(static_cast<float>(step) * dt * 0.4f, 14.0f);
        const float x = phase < 7 ? -3.5f + phase : 10.5f - phase;
        const bool tip = tool->held() > 0 && (x > 3.2f || tool->held() >= 50000);
        bucket->ref().set_position(Vec3{x, tip ? 2.8f : 1.2f, 0.3f});
        bucket->ref().set_rotation(tip ? glm::angleAxis(glm::radians(150.0f), Vec3{0, 0, 1})
                                       : Quat{1, 0, 0, 0});
        tool->fixed_update(dt);
        field->fixed_update(dt);
        ++step;
    }
    state.counters["litres_held"] = static_cast<double>(tool->held()) * SoilGrid::kLitresPerUnit;
}
BENCHMARK(BM_FieldStepWithToolDigging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
