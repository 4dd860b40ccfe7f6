#pragma once
// A bare engine for the engine's own tests: the platform components plus a test-only `Probe`
// that writes every call it gets into a journal, a private content folder for tiny scene files,
// and the headless frame loop. Suites that need more register their own classes before the
// first load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/register_platform.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"

namespace platform_test {

// Every hook call of every Probe, as "object.hook" or "object.hook(other)".
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}
inline void note(const std::string& s) { journal().push_back(s); }

// The entries of the journal that start with a prefix ("a." for everything object a got).
inline std::vector<std::string> journal_of(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : journal())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// A component that records each call and lets a test hang extra steps on its hooks.
class Probe : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<Probe>& t) {
        t.field("target", &Probe::target)
            .field("targets", &Probe::targets)
            .field("speed", &Probe::speed)
            .handler("ping", &Probe::ping)
            .handler("num", &Probe::num)
            .handler("say", &Probe::say)
            .handler("scaled", &Probe::scaled);
    }
    platform::ObjectRef target;
    platform::RefList<platform::ObjectRef> targets;
    float speed = 0;

    std::function<void(Probe&)> when_update;
    std::function<void(Probe&)> when_late_update;
    std::function<void(Probe&, platform::ObjectRef)> when_enter;

    void ping() { record("ping"); }
    void num(int n) { record("num(" + std::to_string(n) + ")"); }
    void say(const std::string& s) { record("say(" + s + ")"); }
    void scaled(float f) { record("scaled(" + std::to_string(static_cast<int>(f * 100)) + ")"); }

    void start() override { record("start"); }
    void on_enable() override { record("enable"); }
    void on_disable() override { record("disable"); }
    void update() override {
        record("update");
        if (when_update) when_update(*this);
    }
    void late_update() override {
        record("late");
        if (when_late_update) when_late_update(*this);
    }
    void on_trigger_enter(platform::ObjectRef other) override {
        record("enter(" + other.name() + ")");
        if (when_enter) when_enter(*this, other);
    }
    void on_trigger_exit(platform::ObjectRef other) override {
        record("exit(" + other.name() + ")");
    }
    void on_gui(const platform::PointerEvent& e) override {
        static const char* kinds[] = {"press", "drag", "release"};
        record(std::string("gui ") + kinds[static_cast<int>(e.kind)] + " " +
               std::to_string(e.finger));
    }
    void on_destroy() override { record("destroy"); }

    void record(const std::string& what) {
        note((has_owner() ? game_object().name() : std::string("?")) + "." + what);
    }
};

// A private content folder that goes away with the test.
class ContentDir {
public:
    ContentDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sitework-engine-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "prefabs");
    }
    ~ContentDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ContentDir(const ContentDir&) = delete;
    ContentDir& operator=(const ContentDir&) = delete;

    std::string path() const { return dir_.string(); }
    void write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel, std::ios::binary | std::ios::trunc) << text;
    }

private:
    std::filesystem::path dir_;
};

class EngineTest : public ::testing::Test {
public:
    EngineTest() {
        platform::register_platform_components(registry);
        registry.add<Probe>("Probe");
        journal().clear();
    }
    ~EngineTest() override {
        runner_.reset();
        engine_.reset();
    }

    platform::EngineOptions options() const {
        platform::EngineOptions o;
        o.content_dir = content.path();
        o.trace = true;
        o.capture_log = true;
        return o;
    }
    // Starts the engine; everything the content folder should hold must be written first,
    // because build.json and scene files are read once per engine.
    void start(platform::EngineOptions o) {
        // Engines nest: the old one must be gone before the next becomes current.
        runner_.reset();
        engine_.reset();
        engine_ = std::make_unique<platform::Engine>(registry, nullptr, std::move(o));
        runner_ = std::make_unique<platform::HeadlessRunner>(*engine_);
    }
    platform::Engine& engine() {
        if (!engine_) start(options());
        return *engine_;
    }
    platform::HeadlessRunner& runner() {
        engine();
        return *runner_;
    }

    // Writes scenes/NAME.json and remembers the name for build.json.
    void scene_file(const std::string& name, const std::string& json) {
        content.write("scenes/" + name + ".json", json);
        if (std::find(build_.begin(), build_.end(), name) == build_.end()) build_.push_back(name);
        content.write("build.json", build_json());
    }
    // Writes a one-scene content folder and loads it; a load error fails the test.
    void load(const std::string& json) {
        scene_file("test", json);
        load_scene("test");
    }
    void load_scene(const std::string& name) {
        std::vector<std::string> errors;
        const bool ok = engine().load_scene_now(name, &errors);
        for (auto& e : errors) ADD_FAILURE() << e;
        ASSERT_TRUE(ok);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runner().step();
    }

    platform::Scene& scene() { return engine().scene(); }
    platform::ObjectRef find(const std::string& name) { return scene().find(name); }
    template <class T = Probe>
    T& comp(const std::string& name) {
        auto o = find(name);
        T* c = o ? o.ptr()->find_component<T>() : nullptr;
        if (!c) {
            ADD_FAILURE() << "no " << typeid(T).name() << " on '" << name << "'";
            return platform::stand_in<T>();
        }
        return *c;
    }
    // The trace lines without their time stamps.
    std::vector<std::string> trace_events() {
        std::vector<std::string> out;
        for (auto& l : engine().trace().lines()) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }

    platform::Registry registry;
    ContentDir content;

private:
    std::string build_json() const {
        std::string s = "{\"scenes\": [";
        for (size_t i = 0; i < build_.size(); ++i) s += (i ? ", \"" : "\"") + build_[i] + "\"";
        return s + "]}";
    }
    std::vector<std::string> build_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<platform::HeadlessRunner> runner_;
};

}  // namespace platform_test
