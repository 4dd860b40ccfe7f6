// One fixed step of the largest soil field a level may hold (160 x 160 cells) with a bucket
// digging through its heap: the bucket's cut taken out of the columns it passes, what it holds
// poured a little way off, and the relaxation of the rectangle that changed.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/soil/soil_grid.h"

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

}  // namespace

BENCHMARK_MAIN();
