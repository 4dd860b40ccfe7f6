// How fast the game reads its progress. Menus and garages read prefs every frame, so a read must
// stay a plain hash lookup with no allocation.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "alloc_counter.h"
#include "platform/prefs/prefs.h"

namespace {

// The keys the game actually keeps.
constexpr std::array<std::string_view, 25> kKeys = {
    "coins",        "lock1F",    "lock2F",    "lock3F",  "lock4F",  "lock1L",    "lock2L",
    "lock3L",       "lock4L",    "lock1E",    "lock2E",  "lock3E",  "lock4E",    "loadermode",
    "excvatormode", "forklift1", "forklift2", "loader1", "loader2", "excvator1", "excvator2",
    "Music",        "Music00",   "Sound",     "Sound00"};

// Gives each key a value before any timing, so the int benchmark's reads find stored entries. The
// name prefix picks the type: the four Music and Sound keys become floats, the other 21 ints
// numbered 1 to 21 in list order.
platform::Prefs filled_table() {
    platform::Prefs prefs;
    int n = 0;
    for (std::string_view key : kKeys) {
        if (key.starts_with("Music") || key.starts_with("Sound")) {
            prefs.set_float(key, 0.5f);
        } else {
            prefs.set_int(key, ++n);
        }
    }
    return prefs;
}

void BM_PrefsReadInt(benchmark::State& state) {
    const platform::Prefs prefs = filled_table();
    std::size_t i = 0;
    // Taken after the table is filled, so the allocations of setting it up stay out of the count.
    const long allocations_before = g_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(prefs.get_int(kKeys[i]));
        // Steps through the keys and wraps from 24 back to 0, with a compare rather than a
        // division inside the timed loop.
        i = i + 1 == kKeys.size() ? 0 : i + 1;
    }
    // Divided as doubles, so even one allocation in a million reads shows as 0.000001 rather than
    // 0.
    state.counters["allocs_per_read"] =
        benchmark::Counter(static_cast<double>(g_allocations - allocations_before) /
                           static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsReadInt);

void BM_PrefsReadFloat(benchmark::State& state) {
    const platform::Prefs prefs = filled_table();
    // Reads one fixed key, so no index stepping is timed; DoNotOptimize keeps the unused result
    // from being optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(prefs.get_float("Music"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsReadFloat);

}  // namespace

BENCHMARK_MAIN();
