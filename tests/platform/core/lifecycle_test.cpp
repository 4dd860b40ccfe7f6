// The order of calls in a frame, enabled flags, deferred removal and scene loading, lookups by
// name and the statics that outlive scenes: what the game's components count on when they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../engine_fixture.h"

namespace platform_test {
namespace {

using namespace platform;
using Lines = std::vector<std::string>;

// None of the objects has a position, so the bodies of a and c start out inside the zone's
// trigger. Object c is hidden and d has its component switched off: two different reasons for
// being left out of the first calls.
constexpr const char* kScene = R"({"objects": [
  {"name": "a", "components": [{"type": "Probe"}, {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
  {"name": "b", "components": [{"type": "Probe"}], "children": [
    {"name": "b0", "components": [{"type": "Probe"}]}]},
  {"name": "zone", "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true}]},
  {"name": "c", "active": false, "components": [
    {"type": "Probe"}, {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
  {"name": "d", "components": [{"type": "Probe", "enabled": false}]}
]})";

constexpr const char* kNext = R"({"objects": [{"name": "n", "components": [{"type": "Probe"}]}]})";

class CoreLifecycle : public EngineTest {
protected:
    CoreLifecycle() {
        // Registers the text under a name, so that a test can ask for this scene later; kScene is
        // the one that is loaded now.
        scene_file("next", kNext);
        // Four objects share a name and differ by tag, so the tag tells which one a lookup took.
        // In scene order, with children following their parent, they are one, two, three, four.
        scene_file("dups", R"({"objects": [
          {"name": "dup", "tag": "one", "active": false},
          {"name": "holder", "active": false, "children": [{"name": "dup", "tag": "two"}]},
          {"name": "dup", "tag": "three"},
          {"name": "dup", "tag": "four"}]})");
        // The load itself writes the enable lines to the journal, and no frame has run yet when a
        // test begins.
        load(kScene);
    }
};

TEST_F(CoreLifecycle, AFrameCallsStartThenPhysicsThenUpdateSequencesAndLateUpdate) {
    // Loading activates the shown objects in scene order; the disabled and hidden ones wait.
    EXPECT_EQ(journal(), (Lines{"a.enable", "b.enable", "b0.enable", "zone.enable"}));
    journal().clear();
    // With no delay and ten seconds between calls, ping is due once in this test, in the first
    // frame. That single line shows where timed calls fall: after the last update and before the
    // first late update.
    comp("b").invoke_repeating("ping", 0, 10);

    frames(1);  // the first frame has no time step, so no physics step either
    EXPECT_EQ(journal(), (Lines{"a.start", "b.start", "b0.start", "zone.start", "a.update",
                                "b.update", "b0.update", "zone.update", "b.ping", "a.late",
                                "b.late", "b0.late", "zone.late"}));
    journal().clear();

    frames(1);  // a body already in the volume enters it at the first step, after start()
    // One contact is reported to both sides, first to the body and then to the zone. Both lines
    // come before the updates, so a component can act in update() on what it has just entered.
    EXPECT_EQ(journal(),
              (Lines{"a.enter(zone)", "zone.enter(a)", "a.update", "b.update", "b0.update",
                     "zone.update", "a.late", "b.late", "b0.late", "zone.late"}));
    journal().clear();

    // An object shown later starts in the next frame before that frame's physics step.
    find("c").show();
    // Showing the object calls enable at once, with no frame in between, while start waits for the
    // next frame.
    EXPECT_EQ(journal(), Lines{"c.enable"});
    journal().clear();
    frames(1);
    EXPECT_EQ(journal_of("c."), (Lines{"c.start", "c.enter(zone)", "c.update", "c.late"}));
    // Looks at the whole journal and not just c's lines: the start comes before the zone hears of
    // c as well.
    EXPECT_EQ(journal()[0], "c.start");
}

TEST_F(CoreLifecycle, ADisabledComponentGetsNoCallsUntilEnabled) {
    frames(5);
    EXPECT_EQ(journal_of("d."), Lines{});

    comp("d").set_enabled(true);
    // Enabling is reported at once; start() follows in the next frame, since it had not run while
    // the component was disabled.
    EXPECT_EQ(journal_of("d."), Lines{"d.enable"});
    frames(1);
    // The journal was not cleared after enabling, so the enable line is still at its head.
    EXPECT_EQ(journal_of("d."), (Lines{"d.enable", "d.start", "d.update", "d.late"}));

    journal().clear();
    comp("d").set_enabled(false);
    frames(3);
    // Three frames pass, and the disable line is the one thing recorded: no update, and no second
    // disable.
    EXPECT_EQ(journal_of("d."), Lines{"d.disable"});
    EXPECT_FALSE(comp("d").is_active_and_enabled());
}

TEST_F(CoreLifecycle, ShowingAndHidingReachTheComponentsBelow) {
    frames(1);
    // The steps build on one another. Hiding b0 under a hidden b records nothing, yet b0 keeps its
    // own flag, so showing b again enables b alone and b0 waits for its own show.
    const struct {
        const char* act;
        Lines want;
    } steps[] = {
        {"hide b", {"b.disable", "b0.disable"}},
        {"hide b0", {}},  // already out of the active hierarchy
        {"show b", {"b.enable"}},
        {"show b0", {"b0.enable"}},
        {"hide b0", {"b0.disable"}},
        {"show b0", {"b0.enable"}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.act);
        journal().clear();
        const std::string act = s.act;
        // "hide " and "show " are both five characters long, so the rest is the object's name. The
        // lookup has to find hidden objects too, because b0 is hidden when it is to be shown.
        ObjectRef o = find(act.substr(5));
        act.starts_with("hide") ? o.hide() : o.show();
        // No frame runs between the act and this check, so the calls must come from within show()
        // and hide() themselves.
        EXPECT_EQ(journal(), s.want);
    }
}

TEST_F(CoreLifecycle, RemovalTakesEffectAtTheEndOfTheFrameAfterTheHandlersRemainingSteps) {
    frames(2);
    ObjectRef b = find("b"), b0 = find("b0");
    comp("a").when_update = [&](Probe& p) {
        p.when_update = nullptr;
        destroy(b);
        // Records what the handler sees straight after its request: the handle still holds, the
        // object is active and its child can be found. Just the doomed flag tells that it is
        // going.
        p.record(std::string("after destroy: ") + (b ? "there" : "gone") +
                 (b.active_in_hierarchy() ? ", active" : "") +
                 (b.is_being_destroyed() ? ", doomed" : "") +
                 (scene().find_active("b0") ? ", child found" : ""));
    };
    journal().clear();
    frames(1);
    // Object b still gets its update and late update in this frame. The removal then disables from
    // the parent down and destroys from the child up, so b0 is gone before b's own destroy call.
    EXPECT_EQ(journal(),
              (Lines{"a.update", "a.after destroy: there, active, doomed, child found", "b.update",
                     "b0.update", "zone.update", "a.late", "b.late", "b0.late", "zone.late",
                     "b.disable", "b0.disable", "b0.destroy", "b.destroy"}));
    EXPECT_FALSE(b);
    EXPECT_FALSE(b0);
    EXPECT_FALSE(find("b"));
    journal().clear();
    frames(1);
    // The filter "b" takes in the lines of b0 as well, so this shows that neither object is called
    // again.
    EXPECT_EQ(journal_of("b"), Lines{});
}

// Asking for an object and one below it in the same frame, in either order, removes the
// outer one once; the inner one goes with it.
TEST_F(CoreLifecycle, RemovingAnObjectAndOneBelowItInOneFrameRemovesEachOnce) {
    for (bool outer_first : {true, false}) {
        // The round before has removed both objects, so the scene is loaded afresh.
        load(kScene);
        frames(2);
        ObjectRef b = find("b"), b0 = find("b0");
        destroy(outer_first ? b : b0);
        destroy(outer_first ? b0 : b);
        journal().clear();
        // The second frame would bring out a removal that was left in the queue and carried out
        // twice.
        frames(2);
        EXPECT_FALSE(b);
        EXPECT_FALSE(b0);
        // The same list is expected for both orders of asking: one disable and one destroy for
        // each object, with the child destroyed first.
        EXPECT_EQ(journal_of("b"), (Lines{"b.update", "b0.update", "b.late", "b0.late", "b.disable",
                                          "b0.disable", "b0.destroy", "b.destroy"}))
            << (outer_first ? "outer first" : "inner first");
    }
}

TEST_F(CoreLifecycle, ASceneLoadTakesEffectAtTheEndOfTheFrameAfterTheHandlersRemainingSteps) {
    frames(2);
    comp("a").when_update = [&](Probe& p) {
        platform::load_scene("next");
        // The request does not replace the current scene at once, so the rest of the handler still
        // works on the old one.
        p.record("still in " + platform::scene().name());
        platform::prefs().set_int("after", 1);
    };
    journal().clear();
    engine().trace().clear();
    frames(1);
    EXPECT_EQ(scene().name(), "next");
    const Lines j = journal();
    // The two lines below index the journal, so the test stops here if it is too short.
    ASSERT_GE(j.size(), 2u);
    EXPECT_EQ(j[0], "a.update");
    EXPECT_EQ(j[1], "a.still in test");
    // Everything else of the frame still ran in the old scene, then it went.
    for (auto* e : {"b.update", "zone.update", "a.late", "zone.late", "a.destroy", "zone.destroy"})
        EXPECT_NE(std::find(j.begin(), j.end(), e), j.end()) << e;
    EXPECT_EQ(prefs().get_int("after"), 1);
    // The new scene's objects are enabled at the end of this same frame, but their start and first
    // update wait for the next one.
    EXPECT_EQ(journal_of("n."), Lines{"n.enable"});

    frames(1);
    EXPECT_EQ(journal_of("n."), (Lines{"n.enable", "n.start", "n.update", "n.late"}));
    const Lines t = trace_events();
    EXPECT_NE(std::find(t.begin(), t.end(), "scene next"), t.end());
    // Two frames have run since the journal was cleared, and a was updated in just the first, so
    // nothing of the old scene is still being called.
    EXPECT_EQ(journal_of("a.update").size(), 1u);
}

TEST_F(CoreLifecycle, FindActiveTakesTheFirstShownObjectOfThatName) {
    load_scene("dups");
    // find() also returns hidden objects, which both of these are. It takes the first "dup" in
    // scene order, the one tagged "one".
    const ObjectRef one = scene().find("dup"), holder = scene().find("holder");
    // Each step keeps the state left by the one before. Showing the holder makes "two" visible
    // ahead of "three", showing "one" puts it ahead of both, and hiding them again leads back to
    // "three".
    const struct {
        const char* act;
        const char* want;  // tag of the object found, "" for none
    } steps[] = {
        {"", "three"},       {"show holder", "two"},   {"show one", "one"},
        {"hide one", "two"}, {"hide holder", "three"},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.act);
        const std::string act = s.act;
        // The first step has an empty act that matches none of these lines, so it checks the scene
        // as it was loaded.
        if (act == "show holder") holder.show();
        if (act == "hide holder") holder.hide();
        if (act == "show one") one.show();
        if (act == "hide one") one.hide();
        EXPECT_EQ(scene().find_active("dup").tag(), s.want);
    }
    EXPECT_FALSE(scene().find_active("Dup"));
    EXPECT_FALSE(scene().find_active("du"));
    // The steps ended with "one" and the holder hidden, so this hides "three" and the next lookup
    // moves on to "four". Once that is hidden too, the lookup comes back empty although four
    // objects still bear the name.
    scene().find_active("dup").hide();
    EXPECT_EQ(scene().find_active("dup").tag(), "four");
    scene().find_active("dup").hide();
    EXPECT_FALSE(scene().find_active("dup"));
}

TEST_F(CoreLifecycle, TheTimeScaleScalesTheFrameDelta) {
    // A negative scale is held at 0, so time can stop but not run backwards. At 3 the delta is
    // 3/60 = 0.05 s, and the unscaled delta stays 1/60 s throughout.
    const struct {
        float set;
        float scale;
    } cases[] = {{1, 1}, {0.5f, 0.5f}, {3, 3}, {0, 0}, {-2, 0}};
    frames(1);  // the first frame of a run has no delta
    for (auto& c : cases) {
        engine().time().set_time_scale(c.set);
        frames(1);
        EXPECT_EQ(engine().time().time_scale(), c.scale);
        EXPECT_NEAR(engine().time().unscaled_delta_time(), 1.0f / 60, 1e-6f);
        EXPECT_NEAR(engine().time().delta_time(), c.scale / 60, 1e-6f);
    }
}

// Statics that outlive scenes, as the game's controllers and menus keep them.
class Keeper : public Behaviour {
public:
    // Registering the statics by name is what lets the registry list and reset them without
    // knowing this class.
    static void describe(ComponentTypeBuilder<Keeper>& t) {
        t.static_field("count", &Keeper::count)
            .static_field("held", &Keeper::held)
            .static_field("level", &Keeper::level)
            .static_field("name", &Keeper::name);
    }
    static inline int count = 0;
    static inline bool held = false;
    static inline float level = 0;
    static inline std::string name;
};

TEST_F(CoreLifecycle, ResetStaticsGivesEveryRegisteredStaticItsAppStartValue) {
    registry.add<Keeper>("Keeper");
    // The names carry the type's name in front, so two components may each have a static called
    // "count".
    EXPECT_EQ(registry.static_names(),
              (Lines{"Keeper.count", "Keeper.held", "Keeper.level", "Keeper.name"}));
    // Each value differs from the one in its declaration, so a static missed by the reset would
    // show.
    Keeper::count = 7;
    Keeper::held = true;
    Keeper::level = 2.5f;
    Keeper::name = "mainmenu";
    // A scene load keeps them.
    load_scene("next");
    EXPECT_EQ(Keeper::count, 7);
    EXPECT_TRUE(Keeper::held);

    registry.reset_statics();
    EXPECT_EQ(Keeper::count, 0);
    EXPECT_FALSE(Keeper::held);
    EXPECT_EQ(Keeper::level, 0);
    EXPECT_EQ(Keeper::name, "");
}

}  // namespace
}  // namespace platform_test
