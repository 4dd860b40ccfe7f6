// Timed sequences and repeating calls carry the missions, rewards and scene changes, so their
// timing is the game's timing: a start runs at once to its first wait, waits count scaled
// seconds, and hiding an object ends what it was running for good.
#include <gtest/gtest.h>

#include <string>

#include "../engine_fixture.h"

namespace platform_test {
namespace {

using namespace platform;

// Each mark reads "object.what@frame".
class Stepper : public Behaviour {
public:
    // The strings are the names by which the tests start sequences and set up repeating calls, and
    // "t" is the key the scene below writes. `hider`, `now`, `inner` and `outer` are missing
    // because they are awaited directly, not started by name.
    static void describe(ComponentTypeBuilder<Stepper>& t) {
        t.field("t", &Stepper::t)
            .sequence("onewait", &Stepper::onewait)
            .sequence("forever", &Stepper::forever)
            .sequence("hideself", &Stepper::hideself)
            .sequence("waitthenhide", &Stepper::waitthenhide)
            .sequence("hideparent", &Stepper::hideparent)
            .sequence("hideinner", &Stepper::hideinner)
            .sequence("deep", &Stepper::deep)
            .handler("tick", &Stepper::tick)
            .handler("tock", &Stepper::tock);
    }
    // Seconds for the waits that take `t`. At scale 1 the tests step 60 frames to the second, so 1
    // is 60 frames and the scene's 0.1 is 6.
    float t = 1;

    Sequence onewait() {
        mark("a");
        co_await platform::wait(t);
        mark("b");
    }
    // Has no end of its own: it ticks until its object is hidden or destroyed or its scene goes.
    // It waits before the first mark, so starting it writes nothing at once.
    Sequence forever() {
        for (;;) {
            co_await platform::wait(t);
            mark("tick");
        }
    }
    Sequence hideself() {
        mark("1");
        object().hide();
        mark("2");
        // Even a wait of zero is a point where the sequence can be stopped, so "3" must not be
        // reached.
        co_await platform::wait(0);
        mark("3");
    }
    Sequence waitthenhide() {
        co_await platform::wait(0.5f);
        mark("1");
        object().hide();
        mark("2");
        co_await platform::wait(0.5f);
        mark("3");
    }
    Sequence hideparent() {
        mark("1");
        // Hides the object from above: its own shown state is untouched, yet it is no longer
        // active in the hierarchy.
        object().parent().hide();
        mark("2");
        co_await platform::wait(0.1f);
        mark("3");
    }
    // Ends without waiting, so `hideinner` goes on to "2" within the same step although its object
    // is already hidden.
    Sequence hider() {
        object().hide();
        co_return;
    }
    Sequence hideinner() {
        mark("1");
        co_await hider();
        mark("2");
        co_await platform::wait(0.1f);
        mark("3");
    }

    // Sequences that await sequences, two deep: `inner` waits once and first awaits one that
    // ends at once (`now`); its frame marks "~" when it goes.
    struct Leaving {
        std::string what;
        // Runs when the body ends and also when a waiting coroutine is destroyed, so "~" shows
        // that the frame was really released. The entry carries no "@frame", so a test that parses
        // frame numbers has to allow for that.
        ~Leaving() { note(what + "~"); }
    };
    Sequence now(std::string tag) {
        mark(tag);
        co_return;
    }
    // `tag` is taken by value, so the coroutine frame holds its own copy and can still use it
    // after the wait.
    Sequence inner(std::string tag) {
        const Leaving leaving{game_object().name() + "." + tag};
        mark(tag + "1");
        co_await now(tag + "n");
        co_await platform::wait(t);
        mark(tag + "2");
    }
    // With `t` at 0.1 the two `inner` calls and the last wait take 6 frames each, so "o3" comes 18
    // frames after the start; `now` adds none.
    Sequence outer() {
        mark("o1");
        co_await inner("x");
        mark("o2");
        co_await now("n");
        co_await inner("y");
        co_await platform::wait(t);
        mark("o3");
    }
    Sequence deep() {
        co_await outer();
        mark("d");
    }

    void tick() { mark("tick"); }
    void tock() { mark("tock"); }

    // The frame number is that of the frame running, or of the last one run when a test calls in
    // between frames. That is why a start right after the fixture's setup is marked "@0".
    void mark(const std::string& what) {
        note(game_object().name() + "." + what + "@" +
             std::to_string(platform::time().frame_count()));
    }
};

// top, mid and low are nested so that hiding one can be checked above and below it, with other as
// a bystander. s leaves `t` out and so keeps the default of one second.
constexpr const char* kScene = R"({"objects": [
  {"name": "top", "components": [{"type": "Stepper", "t": 0.1}], "children": [
    {"name": "mid", "components": [{"type": "Stepper", "t": 0.1}], "children": [
      {"name": "low", "components": [{"type": "Stepper", "t": 0.1}]}]}]},
  {"name": "other", "components": [{"type": "Stepper", "t": 0.1}]},
  {"name": "s", "components": [{"type": "Stepper"}]},
  {"name": "probe", "components": [{"type": "Probe"}]}
]})";

class CoreSequence : public EngineTest {
protected:
    CoreSequence() {
        // The type has to be registered before the load, since the scene names it.
        registry.add<Stepper>("Stepper");
        load(kScene);
        frames(1);  // frame 0 has run; the next frame is 1
    }
    Stepper& st(const std::string& name) { return comp<Stepper>(name); }
    int count(const std::string& prefix) { return static_cast<int>(journal_of(prefix).size()); }
    // Steps until a journal entry starts with `prefix`; returns its frame, or -1.
    int frame_of(const std::string& prefix, int limit = 2000) {
        // Looks before it steps, so an entry already in the journal is found without running a
        // frame. The first match counts, so clear the journal between cases; the prefix must lead
        // to an entry with an "@", as the number is read from behind it.
        for (int i = 0; i <= limit; ++i) {
            auto hits = journal_of(prefix);
            if (!hits.empty()) return std::stoi(hits[0].substr(hits[0].find('@') + 1));
            frames(1);
        }
        return -1;
    }
    int frame_now() { return static_cast<int>(engine().time().frame_count()); }
};

TEST_F(CoreSequence, AStartRunsAtOnceUpToItsFirstWait) {
    st("s").start_sequence("onewait");
    EXPECT_EQ(journal_of("s."), std::vector<std::string>{"s.a@0"});
    // Runs frames 1 to 59, one short of the full second; the next frame is the one that ends the
    // wait.
    frames(59);
    EXPECT_EQ(count("s.b"), 0);
    frames(1);
    EXPECT_EQ(journal_of("s.b"), std::vector<std::string>{"s.b@60"});
}

TEST_F(CoreSequence, WaitsCountScaledSeconds) {
    // Frames are wait * 60 / scale, but at least one: 0.5 s at scale 0.25 takes 120, while 0.01 s
    // at scale 4 is shorter than a single frame's 0.067 s and still ends in the next one.
    const struct {
        float scale;
        float wait;
        int frames;
    } cases[] = {{1, 1, 60}, {0.5f, 1, 120}, {2, 1, 30},  {1, 0.25f, 15},
                 {1, 0, 1},  {4, 0.01f, 1},  {1, 2, 120}, {0.25f, 0.5f, 120}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " wait " << c.wait);
        engine().time().set_time_scale(c.scale);
        journal().clear();
        st("s").t = c.wait;
        const int started = frame_now();
        st("s").start_sequence("onewait");
        EXPECT_EQ(frame_of("s.b") - started, c.frames);
    }
}

TEST_F(CoreSequence, AWaitOfZeroStartedInAFrameEndsInTheNextFrame) {
    st("s").t = 0;
    int calls = 0;
    comp("probe").when_update = [&](Probe&) {
        // The update hook runs in every frame, so the counter limits it to one start, made inside
        // frame 1 rather than between frames.
        if (calls++ == 0) st("s").start_sequence("onewait");
    };
    frames(3);
    EXPECT_EQ(journal_of("s."), (std::vector<std::string>{"s.a@1", "s.b@2"}));
}

TEST_F(CoreSequence, WaitsStandStillAtTimeScaleZero) {
    st("s").start_sequence("onewait");
    const int started = frame_now();
    engine().time().set_time_scale(0);
    frames(300);
    EXPECT_EQ(count("s.b"), 0);
    EXPECT_EQ(engine().time().delta_time(), 0.0f);
    EXPECT_GT(engine().time().unscaled_delta_time(), 0.0f);
    engine().time().set_time_scale(1);
    // The clock stood still, so the whole second is still to come.
    EXPECT_EQ(frame_of("s.b"), started + 300 + 60);
}

TEST_F(CoreSequence, AnAwaitedSequenceRunsAtOnceAndItsWaitsHoldTheOneThatAwaitsIt) {
    // Both in frame 0; waits of 0.1 s are 6 frames. Each of them keeps its own place.
    st("top").start_sequence("deep");
    st("other").start_sequence("deep");
    frames(30);
    for (const std::string o : {"top", "other"})
        EXPECT_EQ(
            journal_of(o + "."),
            (std::vector<std::string>{o + ".o1@0", o + ".x1@0", o + ".xn@0", o + ".x2@6", o + ".x~",
                                      o + ".o2@6", o + ".n@6", o + ".y1@6", o + ".yn@6",
                                      o + ".y2@12", o + ".y~", o + ".o3@18", o + ".d@18"}));
}

// Each case hides the object at a different depth of the await chain, then shows it again to see
// that nothing goes on.
TEST_F(CoreSequence, StoppingASequenceStopsTheOneItAwaits) {
    // Hidden while the first, the second awaited one waits, and while the outer one waits.
    const struct {
        int frames;                    // from the start to the hide
        std::vector<std::string> ran;  // frames counted from the start
    } cases[] = {
        {3, {"o1@0", "x1@0", "xn@0", "x~"}},
        {8, {"o1@0", "x1@0", "xn@0", "x2@6", "x~", "o2@6", "n@6", "y1@6", "yn@6", "y~"}},
        {15, {"o1@0", "x1@0", "xn@0", "x2@6", "x~", "o2@6", "n@6", "y1@6", "yn@6", "y2@12", "y~"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.frames);
        journal().clear();
        const int start = frame_now();
        st("other").start_sequence("deep");
        frames(c.frames);
        find("other").hide();
        frames(30);
        find("other").show();
        frames(30);
        // The expected frames are relative, so they are shifted by the start: the second case
        // starts at frame 63 (3 + 30 + 30 frames after the first), and "x2@6" becomes
        // "other.x2@69". Entries without "@" pass unchanged.
        std::vector<std::string> want;
        for (const std::string& r : c.ran) {
            const size_t at = r.find('@');
            want.push_back(
                "other." +
                (at == std::string::npos
                     ? r
                     : r.substr(0, at + 1) + std::to_string(start + std::stoi(r.substr(at + 1)))));
        }
        EXPECT_EQ(journal_of("other."), want);
    }
}

TEST_F(CoreSequence, InstancesOfOneComponentRunIndependently) {
    // A second start neither replaces nor restarts the first: the two run 20 frames apart and end
    // at 60 and 80.
    st("s").start_sequence("onewait");
    frames(20);
    st("s").start_sequence("onewait");
    frames(100);
    EXPECT_EQ(journal_of("s."), (std::vector<std::string>{"s.a@0", "s.a@20", "s.b@60", "s.b@80"}));
}

TEST_F(CoreSequence, HidingStopsEverySequenceBelowItAndShowingResumesNothing) {
    const struct {
        const char* hidden;
        std::vector<std::string> stopped;
        std::vector<std::string> running;
    } cases[] = {
        {"top", {"top", "mid", "low"}, {"other"}},
        {"mid", {"mid", "low"}, {"top", "other"}},
        {"low", {"low"}, {"top", "mid", "other"}},
    };
    const char* all[] = {"top", "mid", "low", "other"};
    for (auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        // A fresh start: hiding and showing everything ends the previous case's cycles.
        for (auto* n : all) find(n).hide();
        for (auto* n : all) find(n).show();
        for (auto* n : all) st(n).start_sequence("forever");
        frames(30);
        // Makes sure all four were ticking beforehand; otherwise the zeros expected below would
        // prove nothing.
        for (auto* n : all) EXPECT_GT(count(std::string(n) + ".tick"), 0) << n;

        find(c.hidden).hide();
        // Cleared after the hide, so what is counted from here covers the 30 hidden frames and the
        // 30 after showing. A running cycle ticks about every 6 frames, well above the 5 asked
        // for.
        journal().clear();
        frames(30);
        find(c.hidden).show();
        frames(30);
        for (auto& n : c.stopped) EXPECT_EQ(count(n + ".tick"), 0) << n;
        for (auto& n : c.running) EXPECT_GE(count(n + ".tick"), 5) << n;
    }
}

TEST_F(CoreSequence, NothingStartsOnAHiddenObject) {
    find("low").hide();
    // `onewait` marks "a" before its first wait, so an empty journal shows that not even the first
    // step ran, and that the start was dropped rather than put off until the object is shown.
    st("low").start_sequence("onewait");
    st("low").invoke_repeating("tick", 0, 0.1f);
    find("low").show();
    frames(120);
    EXPECT_EQ(count("low."), 0);
}

TEST_F(CoreSequence, ASequenceThatHidesItsObjectFinishesItsStepThenStops) {
    // The hide comes before the first wait, after a resumed wait, through the parent, and from
    // inside an awaited sequence.
    const struct {
        const char* sequence;
        const char* object;
    } cases[] = {{"hideself", "other"},
                 {"waitthenhide", "other"},
                 {"hideparent", "low"},
                 {"hideinner", "other"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        // Earlier cases leave objects hidden, and nothing starts on a hidden one.
        for (auto* n : {"top", "mid", "low", "other"}) find(n).show();
        journal().clear();
        st(c.object).start_sequence(c.sequence);
        frames(60);
        EXPECT_EQ(count(std::string(c.object) + ".1"), 1);
        EXPECT_EQ(count(std::string(c.object) + ".2"), 1);
        EXPECT_FALSE(find(c.object).active_in_hierarchy());
        find(c.object).show();
        // For `hideparent` it was mid that was hidden, so showing low alone would leave it
        // inactive and the check for "3" would say little.
        find(c.object).parent().show();
        frames(120);
        EXPECT_EQ(count(std::string(c.object) + ".3"), 0);
    }
}

TEST_F(CoreSequence, SequencesEndWithTheirObjectAndTheirScene) {
    for (auto* n : {"top", "low", "other"}) st(n).start_sequence("forever");
    // low goes with top, being below it, so its cycle has to end as well.
    find("top").destroy();
    frames(30);
    EXPECT_EQ(count("top.tick"), 0);
    EXPECT_EQ(count("low.tick"), 0);
    EXPECT_GT(count("other.tick"), 0);

    load_scene("test");  // a fresh copy of the scene; the old one's instances must not run
    journal().clear();
    frames(60);
    EXPECT_EQ(count("other.tick"), 0);
}

class CoreRepeating : public CoreSequence {};

TEST_F(CoreRepeating, CallsComeFirstAfterTheDelayThenEveryPeriodInScaledTime) {
    const struct {
        float scale;
        std::vector<int> want;  // frames after the call that set them up
    } cases[] = {
        {1, {60, 90, 120, 150}},
        {0.5f, {120, 180, 240, 300}},
        {0, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // A new copy of the scene ends the repeating calls of the case before, which would
        // otherwise mix into this one's journal.
        load_scene("test");
        frames(1);
        journal().clear();
        engine().time().set_time_scale(c.scale);
        const int started = frame_now();
        st("s").invoke_repeating("tick", 1, 0.5f);
        frames(300);
        std::vector<int> got;
        for (auto& e : journal_of("s.tick"))
            if (got.size() < 4) got.push_back(std::stoi(e.substr(e.find('@') + 1)) - started);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(CoreRepeating, ACallRunsAtMostOncePerFrame) {
    // A frame lasts about 0.0167 s, long enough for some 16 periods of 0.001 s, yet the missed
    // calls are not made up: ten frames give ten calls.
    st("s").invoke_repeating("tick", 0, 0.001f);
    frames(10);
    EXPECT_EQ(count("s.tick"), 10);
}

TEST_F(CoreRepeating, CancelStopsEveryCallUnderTheNameOnly) {
    st("s").invoke_repeating("tick", 0.5f, 0.5f);
    // Setting up the same name twice adds a second call instead of replacing the first, hence two
    // ticks by frame 31 against one tock.
    st("s").invoke_repeating("tick", 0.5f, 0.5f);
    st("s").invoke_repeating("tock", 0.5f, 0.5f);
    st("other").invoke_repeating("tick", 0.5f, 0.5f);
    frames(31);
    EXPECT_EQ(count("s.tick"), 2);
    EXPECT_EQ(count("s.tock"), 1);
    st("s").cancel_invoke("tick");
    journal().clear();
    frames(60);
    EXPECT_EQ(count("s.tick"), 0);
    // The calls left keep their beat from frame 0: the 60 frames after the cancel are 32 to 91 and
    // hold those at 60 and 90.
    EXPECT_EQ(count("s.tock"), 2);
    EXPECT_EQ(count("other.tick"), 2);
}

TEST_F(CoreRepeating, CallsStopWithTheirObject) {
    st("low").invoke_repeating("tick", 0, 0.1f);
    st("other").invoke_repeating("tick", 0, 0.1f);
    frames(10);
    ASSERT_GT(count("low.tick"), 0);
    // low is stopped through its ancestor, other by being destroyed. Showing top again afterwards
    // must not bring low's call back.
    find("top").hide();
    find("other").destroy();
    frames(1);
    journal().clear();
    find("top").show();
    frames(60);
    EXPECT_EQ(count("low.tick"), 0);
    EXPECT_EQ(count("other.tick"), 0);
}

}  // namespace
}  // namespace platform_test
