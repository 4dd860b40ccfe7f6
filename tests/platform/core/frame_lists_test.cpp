// The frame calls each hook from a list of the components that take it. Those lists must follow
// every show, hide, enable and disable made during the frame exactly as a walk over the whole
// scene would: a component made callable later in the order still gets its call, one that has
// been passed does not get a second one, and a class gets only the hooks it overrides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine_fixture.h"

namespace platform_test {
namespace {

using namespace platform;
using Lines = std::vector<std::string>;

constexpr const char* kScene = R"({"objects": [
  {"name": "p", "components": [{"type": "Probe"}]},
  {"name": "q", "components": [{"type": "Probe"}]},
  {"name": "r", "components": [{"type": "Probe"}]},
  {"name": "s", "components": [{"type": "Probe"}]}
]})";

class CoreFrameLists : public EngineTest {
protected:
    CoreFrameLists() {
        load(kScene);
        frames(1);  // everything started
        journal().clear();
    }
    Lines updates() {
        Lines out;
        for (auto& l : journal())
            if (l.ends_with(".update")) out.push_back(l.substr(0, l.find('.')));
        return out;
    }
};

TEST_F(CoreFrameLists, ChangesMadeByAnUpdateReachTheRestOfThatFramesUpdates) {
    const struct {
        const char* what;
        std::function<void()> before;  // between frames
        std::function<void(Probe&)> on_p;
        std::function<void(Probe&)> on_r;
        Lines want;
    } cases[] = {
        {"hiding a later one skips it",
         nullptr,
         [&](Probe&) { find("q").hide(); },
         nullptr,
         {"p", "r", "s"}},
        {"showing a later one calls it",
         [&] { find("r").hide(); },
         [&](Probe&) { find("r").show(); },
         nullptr,
         {"p", "q", "r", "s"}},
        {"enabling a later one calls it",
         [&] { comp("s").set_enabled(false); },
         [&](Probe&) { comp("s").set_enabled(true); },
         nullptr,
         {"p", "q", "r", "s"}},
        {"one toggled off and on in its own update is called once",
         nullptr,
         [&](Probe& p) {
             p.set_enabled(false);
             p.set_enabled(true);
             find("p").hide();
             find("p").show();
         },
         nullptr,
         {"p", "q", "r", "s"}},
        {"showing one already passed waits for the next frame",
         [&] { find("p").hide(); },
         nullptr,
         [&](Probe&) { find("p").show(); },
         {"q", "r", "s"}},
        {"hiding the caller and the next in line",
         nullptr,
         nullptr,
         [&](Probe&) {
             find("r").hide();
             find("s").hide();
         },
         {"p", "q", "r"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* n : {"p", "q", "r", "s"}) {
            find(n).show();
            comp(n).set_enabled(true);
            comp(n).when_update = nullptr;
        }
        if (c.before) c.before();
        comp("p").when_update = c.on_p;
        comp("r").when_update = c.on_r;
        journal().clear();
        frames(1);
        EXPECT_EQ(updates(), c.want);
    }
}

// Hooks reach the classes that override them, directly or through a base class.
class LateOnly : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<LateOnly>&) {}
    void late_update() override { note(game_object().name() + ".late"); }
};
class UpdateBase : public Behaviour {
public:
    void update() override { note(game_object().name() + ".update"); }
};
class Inherits : public UpdateBase {
public:
    static void describe(ComponentTypeBuilder<Inherits>&) {}
    void start() override { note(game_object().name() + ".start"); }
};

class CoreFrameHooks : public EngineTest {};

TEST_F(CoreFrameHooks, EachHookReachesTheClassesThatOverrideIt) {
    registry.add<LateOnly>("LateOnly");
    registry.add<Inherits>("Inherits");
    load(R"({"objects": [
      {"name": "late", "components": [{"type": "LateOnly"}]},
      {"name": "sub", "components": [{"type": "Inherits"}]},
      {"name": "hidden", "active": false, "components": [{"type": "Inherits"}]}
    ]})");
    journal().clear();
    frames(2);
    EXPECT_EQ(journal(),
              (Lines{"sub.start", "sub.update", "late.late", "sub.update", "late.late"}));
    journal().clear();
    find("hidden").show();
    find("late").hide();
    frames(1);
    EXPECT_EQ(journal(), (Lines{"hidden.start", "sub.update", "hidden.update"}));
}

}  // namespace
}  // namespace platform_test
