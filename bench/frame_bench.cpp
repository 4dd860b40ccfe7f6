// How long one frame of the engine takes, and whether a steady frame touches the heap. A level
// holds about a thousand objects and a hundred components, and missions keep many sequences
// waiting at once; on a phone every frame must leave the renderer nearly all of its time, and an
// allocation a frame adds up to stutter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "alloc_counter.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/register_platform.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace {

using namespace platform;

// What the game's controllers do every frame: turn and slide a part in its own frame.
class Spinner : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Spinner>& t) { t.field("speed", &Spinner::speed); }
    float speed = 30;
    void update() override {
        const float d = speed * platform::time().delta_time();
        object().rotate_local({d, 0, 0});
        object().translate_local({0, 0, d * 0.01f});
    }
};

// A HUD label rewritten every frame with what it already shows.
class Counter : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Counter>& t) { t.field("label", &Counter::label); }
    Ref<Text> label;
    void update() override { label->set_number(platform::prefs().get_int("coins")); }
};

// A mission check: a stored flag, a child by index, an active test by name.
class Reader : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Reader>& t) { t.field("panel", &Reader::panel); }
    ObjectRef panel;
    void update() override {
        if (platform::prefs().get_int("lock2F") == 1) panel.child(0).show();
        if (object().child(3).active_in_hierarchy()) panel.child(1).hide();
    }
};

// Keeps many sequences waiting, as level managers and mission triggers do.
class Waiter : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Waiter>& t) {
        t.sequence("idle", &Waiter::idle).sequence("cycle", &Waiter::cycle);
    }
    float period = 0.5f;
    Sequence idle() { co_await platform::wait(1e9f); }
    Sequence cycle() {
        for (;;) co_await platform::wait(period);
    }
};

const Registry& bench_registry() {
    static Registry* r = [] {
        auto* reg = new Registry;
        register_platform_components(*reg);
        reg->add<Spinner>("Spinner");
        reg->add<Counter>("Counter");
        reg->add<Reader>("Reader");
        reg->add<Waiter>("Waiter");
        return reg;
    }();
    return *r;
}

template <class T>
T* add(GameObject* o) {
    return static_cast<T*>(o->add_component(std::make_unique<T>(), bench_registry().type_of<T>()));
}

// 1,000 objects: 100 groups of ten, each a root with nine children, and 100 components among
// them: 50 spinners, 15 labels with their counters, 10 readers, 4 bodies with a solid box each
// and 2 trigger volumes.
std::unique_ptr<Scene> level_scene() {
    auto s = std::make_unique<Scene>("bench");
    for (int g = 0; g < 100; ++g) {
        GameObject* root = s->add_root(std::make_unique<GameObject>("group", s.get()));
        for (int k = 0; k < 9; ++k) {
            GameObject* c = root->add_child(std::make_unique<GameObject>("part", s.get()));
            c->transform().local_position = {static_cast<float>(k), 0, static_cast<float>(g)};
        }
        root->transform().local_position = {0, 0, static_cast<float>(g) * 10};
        GameObject* part = root->children()[0].get();
        if (g < 50) {
            add<Spinner>(part);
        } else if (g < 65) {
            part->set_ui(true);
            auto* text = add<Text>(part);
            text->text = "0";
            add<Counter>(root)->label = Ref<Text>(text->anchor());
        } else if (g < 75) {
            add<Reader>(root)->panel = root->children()[1]->ref();
        } else if (g < 79) {
            add<Rigidbody>(root);
            add<BoxCollider>(part);
        } else if (g < 81) {
            add<BoxCollider>(part)->is_trigger = true;
        }
    }
    return s;
}

EngineOptions bench_options() {
    EngineOptions o;
    o.trace = false;
    return o;
}

void run_frames(Engine& e, benchmark::State& state, int warmup) {
    long frame = 0;
    for (int i = 0; i < warmup; ++i) e.frame(static_cast<double>(frame++) / 60);
    const long before = g_allocations;
    for (auto _ : state) e.frame(static_cast<double>(frame++) / 60);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
}

void BM_FrameOfALevel(benchmark::State& state) {
    Engine e(bench_registry(), nullptr, bench_options());
    e.prefs().set_int("coins", 0);  // the value the labels already show
    e.set_scene(level_scene());
    size_t n = 0;
    e.scene().for_each_object([&](GameObject*) { ++n; });
    state.counters["objects"] = static_cast<double>(n);
    state.counters["components"] = static_cast<double>(e.scene().components().size());
    run_frames(e, state, 10);
}
BENCHMARK(BM_FrameOfALevel);

// 1,000 sequences on ten objects: all waiting on a long wait, or cycling every half second so
// that a thirtieth of them resume each frame.
void BM_FrameOfWaitingSequences(benchmark::State& state) {
    const bool cycling = state.range(0) != 0;
    Engine e(bench_registry(), nullptr, bench_options());
    auto s = std::make_unique<Scene>("bench");
    std::vector<Waiter*> waiters;
    for (int i = 0; i < 10; ++i)
        waiters.push_back(add<Waiter>(s->add_root(std::make_unique<GameObject>("w", s.get()))));
    e.set_scene(std::move(s));
    e.frame(0);
    for (int i = 0; i < 1000; ++i) {
        // Spread the cycles over the half second, so resumes come evenly.
        if (cycling && i % 33 == 0) e.frame(static_cast<double>(i / 33 + 1) / 60);
        waiters[static_cast<size_t>(i % 10)]->start_sequence(cycling ? "cycle" : "idle");
    }
    state.counters["waiting"] = static_cast<double>(e.scheduler().waiting());
    long frame = 40;
    for (int i = 0; i < 60; ++i) e.frame(static_cast<double>(frame++) / 60);
    const long before = g_allocations;
    for (auto _ : state) e.frame(static_cast<double>(frame++) / 60);
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameOfWaitingSequences)->Arg(0)->Arg(1)->ArgName("cycling");

}  // namespace

BENCHMARK_MAIN();
