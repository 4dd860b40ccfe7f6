// The headless runner is what tests, walkthroughs and CI play the game through: its clock, its
// trace and its script verbs must behave exactly as a player's session would.
#include "platform/runtime/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "../engine_fixture.h"
#include "platform/core/content.h"
#include "platform/ui/ui.h"

namespace platform_test {
namespace {

using namespace platform;
using Lines = std::vector<std::string>;

// A trace line cut at its first space, so that a test can compare the time as a number and the
// rest as text.
struct Stamped {
    double t;
    std::string what;
};
// atof reads the leading number and stops at the space: "2.02 scene Loading" becomes 2.02 and
// "scene Loading". In a line with no space, find gives npos, npos + 1 wraps to 0, and the whole
// line is kept as the text.
std::vector<Stamped> stamped(const std::vector<std::string>& trace) {
    std::vector<Stamped> out;
    for (auto& l : trace) out.push_back({std::atof(l.c_str()), l.substr(l.find(' ') + 1)});
    return out;
}

// From the start of the app, as `sitework --headless --trace --seconds 5` runs it.
TEST(RuntimeStartUp, LoadingAfterTwoSecondsMainMenuAfterFourWithTheBannersBetween) {
    for (bool ads : {true, false}) {
        SCOPED_TRACE(ads ? "with ads" : "--no-ads");
        auto o = sw_test::default_options();
        // The harness takes the options as it is built, so both ad switches must be set before it.
        o.banners = o.interstitials = ads;
        sw_test::Harness h(o);
        std::vector<std::string> errors;
        // The build list has to be read first: scenes() is filled from it, and its front is the
        // scene the app starts with.
        ASSERT_TRUE(h.engine().content().read_build(errors));
        h.load(h.engine().content().scenes().front());
        // One second more than the menu needs, so a late menu shows up as a wrong time and not as
        // a missing line.
        ASSERT_TRUE(h.runner().run_until(5.0));

        const auto lines = stamped(h.trace());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].t, 0.0);
        EXPECT_EQ(lines[0].what.rfind("scene ", 0), 0u);
        // -1 stands for not seen. If a scene is traced more than once, the last line wins.
        int loading = -1, menu = -1;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            if (lines[i].what == "scene Loading") loading = i;
            if (lines[i].what == "scene mainmenu") menu = i;
        }
        // Asserted, not just expected, because both values index into lines below. A menu later
        // than loading is also known to have been found.
        ASSERT_GE(loading, 0);
        ASSERT_GT(menu, loading);
        // Within two frames after 2.00 and 4.00 (a frame is 1/60 s; times print to 1/100).
        EXPECT_GE(lines[loading].t, 2.0);
        // Two frames are 2/60 = 0.033 s, so the latest time allowed prints as 2.03. The bound of
        // 2.04 leaves room for that rounding.
        EXPECT_LE(lines[loading].t, 2.04);
        EXPECT_GE(lines[menu].t, 4.0);
        EXPECT_LE(lines[menu].t, 4.04);

        // Only ad lines strictly between the two scene lines are kept, in trace order, so the
        // comparison below checks the order of the banners as well as their number.
        Lines between;
        for (int i = loading + 1; i < menu; ++i)
            if (lines[i].what.rfind("ad ", 0) == 0) between.push_back(lines[i].what);
        const Lines banners = {
            "ad show-banner top-right",        "ad show-banner top-left",
            "ad show-banner bottom-left-rect", "ad hide-banner top-left",
            "ad hide-banner top-right",        "ad hide-banner bottom-left-rect"};
        EXPECT_EQ(between, ads ? banners : Lines{});
        // The comparison above sees only the lines between the two scenes. Without ads, no line of
        // the whole run may be about one.
        if (!ads) {
            for (auto& l : lines) EXPECT_NE(l.what.rfind("ad ", 0), 0u) << l.what;
        }
    }
}

// Go calls num on ctl with 1 when pressed and 2 when released, so the journal and the trace tell
// the two apart. Cover is the last child, stretched over the whole canvas and hidden until a test
// shows it. The truck and the zone start far apart, so they meet only when a script moves one to
// the other.
constexpr const char* kScene = R"({"objects": [
  {"name": "ctl", "id": "ctl", "components": [{"type": "Probe"}]},
  {"name": "truck", "tag": "Player", "position": [0, 0, -30], "components": [
    {"type": "Probe"}, {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [2, 2, 4]}]},
  {"name": "zone", "position": [20, 0, 20], "components": [
    {"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "size": [3, 3, 3]}]},
  {"name": "Canvas", "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]}, "children": [
    {"name": "Go", "rect": {"position": [-200, 0], "size": [200, 100]}, "components": [
      {"type": "Image"},
      {"type": "Button",
       "press": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 1}],
       "release": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 2}]}]},
    {"name": "Level", "rect": {"position": [200, 0], "size": [300, 40]}, "components": [
      {"type": "Image"}, {"type": "Slider", "min": 0, "max": 4, "value": 0}]},
    {"name": "Cover", "active": false, "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
     "components": [{"type": "Image"}]}]}
]})";

// Plays scripts against the scene above and reads the result from the trace, the probes' journal
// and the prefs. Runs within one test share the app and its clock, so a later script has to use
// later times.
class RuntimeScript : public EngineTest {
public:
    RuntimeScript() {
        load(kScene);
        // Loading the scene writes trace lines of its own; they are dropped so that tests count
        // only what their scripts cause.
        engine().trace().clear();
    }
    // Runs a script to its end plus `tail` seconds; returns the runner's verdict.
    bool run(const std::string& text, double tail = 0.1) {
        std::string err;
        EXPECT_TRUE(runner().load_script(text, err)) << err;
        return runner().run_script(tail);
    }
    // Trace lines that end with `what`, as "T what".
    Lines traced(const std::string& what) {
        // Matching by the end of the line leaves out the time, so a caller can look for an event
        // first and then compare the full line with its time.
        Lines out;
        for (auto& l : engine().trace().lines())
            if (l.ends_with(what)) out.push_back(l);
        return out;
    }
};

// A frame comes every 1/60 s. 0.51 s is frame 30.6, so the command waits for frame 31 at 0.5167,
// printed 0.52; 4.0001 s just misses frame 240 and runs in frame 241, printed 4.02. 3.333 s is
// frame 199.98 and runs in frame 200, printed 3.33.
TEST_F(RuntimeScript, ACommandRunsInTheFirstFrameAtOrAfterItsTime) {
    const struct {
        const char* at;
        const char* traced;
    } cases[] = {{"0.5", "0.50"}, {"0.51", "0.52"},  {"1", "1.00"},
                 {"2.5", "2.50"}, {"3.333", "3.33"}, {"4.0001", "4.02"}};
    // Each case sets a key of its own, k0 onwards, so its line can be found alone. The cases are
    // listed in rising time because the reader refuses times that go back.
    std::string script;
    int n = 0;
    for (auto& c : cases) script += std::string(c.at) + " set-int k" + std::to_string(n++) + " 1\n";
    ASSERT_TRUE(run(script));
    n = 0;
    for (auto& c : cases) {
        const std::string want = std::string(c.traced) + " prefs k" + std::to_string(n++) + "=1";
        // substr(5) drops a time such as "0.50 ", four characters and a space, which holds for
        // times below ten seconds.
        EXPECT_EQ(traced(want.substr(5)), Lines{want}) << c.at;
    }
}

// The second set-int of 500 changes nothing and must leave no line. The float 1 is printed as "1",
// without a decimal point.
TEST_F(RuntimeScript, PrefsLinesShowChangesOnlyWithFloatsAsShortestText) {
    ASSERT_TRUE(
        run("0.1 set-int coins 500\n0.2 set-int coins 500\n0.3 set-float Music 0.25\n"
            "0.4 set-float Music 1\n0.5 set-int coins 480\n"));
    Lines prefs;
    for (auto& l : engine().trace().lines())
        if (l.find(" prefs ") != std::string::npos) prefs.push_back(l);
    EXPECT_EQ(prefs, (Lines{"0.10 prefs coins=500", "0.30 prefs Music=0.25", "0.40 prefs Music=1",
                            "0.50 prefs coins=480"}));
}

TEST_F(RuntimeScript, ClickPressesThroughHitTestingAndReleasesNextFrame) {
    ASSERT_TRUE(run("1 click Go\n"));
    EXPECT_EQ(traced("call Probe.num(1)"), Lines{"1.00 call Probe.num(1)"});
    // The release comes one frame after the press: 1 + 1/60 = 1.0167, printed 1.02.
    EXPECT_EQ(traced("call Probe.num(2)"), Lines{"1.02 call Probe.num(2)"});

    // A shown overlay takes the press; the name is still found, so the script goes on.
    engine().trace().clear();
    // The trace was cleared above, so the click at 2.00 is the only press that may be counted
    // after Cover is shown.
    ASSERT_TRUE(run("2 set-int x 0\n2 click Go\n2.5 set-int x 1\n"));
    find("Cover").show();
    EXPECT_TRUE(run("3 click Go\n3.5 set-int after 1\n"));
    EXPECT_EQ(traced("call Probe.num(1)").size(), 1u);  // only the one at 2.00
    EXPECT_EQ(engine().prefs().get_int("after"), 1);
}

TEST_F(RuntimeScript, VerbsCalledBetweenFramesTouchInTheNextFrame) {
    frames(1);
    // The call only prepares the touch. The journal stays empty until a frame runs, which delivers
    // the press, and the frame after that delivers the release.
    ASSERT_TRUE(runner().click("Go"));
    EXPECT_EQ(journal_of("ctl.num"), Lines{});
    frames(1);
    EXPECT_EQ(journal_of("ctl.num"), Lines{"ctl.num(1)"});
    frames(1);
    EXPECT_EQ(journal_of("ctl.num"), (Lines{"ctl.num(1)", "ctl.num(2)"}));
    ASSERT_TRUE(runner().press("Go"));
    // A press held over three frames still calls num(1) once, and no release comes until it is
    // asked for.
    frames(3);
    ASSERT_TRUE(runner().release("Go"));
    frames(1);
    EXPECT_EQ(journal_of("ctl.num"),
              (Lines{"ctl.num(1)", "ctl.num(2)", "ctl.num(1)", "ctl.num(2)"}));
    EXPECT_FALSE(runner().click("Nope"));
    // Go was let go above, so there is nothing left to release and the verb reports failure.
    EXPECT_FALSE(runner().release("Go"));
}

TEST_F(RuntimeScript, PressHoldsUntilReleaseAndSlideSetsTheValue) {
    ASSERT_TRUE(run("1 press Go\n2 release Go\n2.5 slide Level 3\n"));
    EXPECT_EQ(traced("call Probe.num(1)"), Lines{"1.00 call Probe.num(1)"});
    EXPECT_EQ(traced("call Probe.num(2)"), Lines{"2.00 call Probe.num(2)"});
    EXPECT_NEAR(comp<Slider>("Level").get_value(), 3, 1e-3);
}

TEST_F(RuntimeScript, DragMovesOneFingerOverItsSeconds) {
    // The tail covers the half second of the drag, which begins at the script's last command.
    ASSERT_TRUE(run("1 drag 100 100 400 100 0.5\n", 0.5));
    const Lines gui = journal_of("ctl.gui");
    ASSERT_GE(gui.size(), 3u);
    EXPECT_EQ(gui.front(), "ctl.gui press 0");
    EXPECT_EQ(gui.back(), "ctl.gui release 0");
    // One drag event a frame over the half second.
    EXPECT_NEAR(static_cast<int>(gui.size()) - 2, 30, 1);
}

TEST_F(RuntimeScript, PutMovesTheVehicleSoThatItsVolumeMeetsTheTarget) {
    // With one name, put picks the vehicle itself; here that is the truck, so both forms must give
    // the same events.
    for (auto* script : {"0.5 put zone\n", "0.5 put truck zone\n"}) {
        SCOPED_TRACE(script);
        // Reloading puts the truck back at its start, away from the zone, so the second form has
        // to cause an enter of its own.
        load_scene("test");
        journal().clear();
        ASSERT_TRUE(run(script, 0.1));
        EXPECT_EQ(journal_of("zone.enter"), Lines{"zone.enter(truck)"});
        EXPECT_EQ(journal_of("truck.enter"), Lines{"truck.enter(zone)"});
    }
}

TEST_F(RuntimeScript, QuitEndsTheRunAfterItsFrameAndIsTraced) {
    // Quitting counts as a successful end. It cuts off both the command at 2 and the five-second
    // tail, so the clock stays near 1.00 and late is never stored.
    EXPECT_TRUE(run("1 quit\n2 set-int late 1\n", 5));
    EXPECT_EQ(traced(" quit"), Lines{"1.00 quit"});
    EXPECT_LT(runner().now(), 1.1);
    EXPECT_EQ(engine().prefs().get_int("late"), 0);
}

TEST_F(RuntimeScript, ALinkIsTracedAndOnlyRecorded) {
    comp("ctl").when_update = [](Probe& p) {
        // The hook removes itself, so the link is opened in one frame only and exactly one line is
        // expected.
        p.when_update = nullptr;
        platform::app().open_url("https://example.org/more");
    };
    frames(1);
    EXPECT_EQ(traced("link https://example.org/more"), Lines{"0.00 link https://example.org/more"});
    EXPECT_EQ(engine().app().opened_urls(), Lines{"https://example.org/more"});
}

TEST_F(RuntimeScript, ALineThatNamesNothingStopsTheRunWithItsNumber) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"0.1 click Nope\n", "script line 1: nothing shown is named 'Nope'"},
        {"# set-up\n\n0.1 set-int a 1\n0.2 press Ghost\n0.3 set-int b 1\n",
         "script line 4: nothing shown is named 'Ghost'"},
        {"0.1 release Go\n", "script line 1: 'Go' is not held"},
        {"0.1 slide Nope 2\n", "script line 1: nothing shown is named 'Nope'"},
        {"0.1 slide Go 2\n", "script line 1: 'Go' is not a slider"},
        {"0.1 put nowhere\n", "script line 1: no shown vehicle or target for 'put nowhere'"},
        {"0.1 put ghost zone\n", "script line 1: no shown vehicle or target"},
        {"0.1 move ghost 1 2 3\n", "script line 1: nothing shown is named 'ghost'"},
        {"0.1 click Cover\n", "script line 1: nothing shown is named 'Cover'"},  // hidden
        {"0.1 expect-shown Cover\n", "script line 1: expected 'Cover' to be shown"},
        {"0.1 expect-scene mainmenu\n", "script line 1: expected scene 'mainmenu'"},
        {"0.1 expect-int coins 5\n", "script line 1: expected coins=5, found 0"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh app for each script.
        start(options());
        load_scene("test");
        // Fetched after the restart, so that it is the new app's runner.
        HeadlessRunner& r = runner();
        std::string err;
        ASSERT_TRUE(r.load_script(c.script, err)) << err;
        EXPECT_FALSE(r.run_script(1));
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
        // The run stopped there: nothing after the bad line ran.
        EXPECT_EQ(engine().prefs().get_int("b"), 0);
        // The latest failing command is at 0.2, so a run that went on through its one-second tail
        // would be well past this.
        EXPECT_LT(r.now(), 0.4);
    }
}

TEST_F(RuntimeScript, EveryCommandTheHelpListsIsOneTheReaderKnows) {
    std::istringstream help(HeadlessRunner::script_help());
    std::string line;
    int listed = 0;
    while (std::getline(help, line)) {
        // A command's line is indented by exactly two spaces; headings and deeper-indented lines
        // are skipped.
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        const std::string verb = line.substr(2, line.find(' ', 2) - 2);
        ++listed;
        std::string error;
        // Too many arguments for any command: the reader knows it, and says so.
        runner().load_script("1 " + verb + " a b c d e f\n", error);
        // The words a to f are not numbers either, so this message also shows that the count is
        // checked before the values.
        EXPECT_EQ(error, "script line 1: wrong number of arguments for '" + verb + "'");
    }
    // Keeps the loop from passing with nothing checked, should the layout of the help change and
    // no line match.
    EXPECT_GE(listed, 26);
}

// All of these are refused while loading, before any command runs. A number must fill its whole
// word, so 1.5s and 3x fail. 2147483648 is one above the largest int and -2147483649 one below the
// smallest; 1e39 fits a double but not a float. 1e308 is a finite double and still refused, so
// times have an upper limit, as the length of a drag does.
TEST_F(RuntimeScript, AMalformedScriptIsRefusedWithItsLineNumber) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"soon click Go\n", "script line 1: expected a time, got 'soon'"},
        {"1.5s click Go\n", "script line 1: expected a time"},
        {"# fine\n1 fly Go\n", "script line 2: unknown command 'fly'"},
        {"1 click\n", "script line 1: wrong number of arguments for 'click'"},
        {"1 move truck 1 2\n", "script line 1: wrong number of arguments for 'move'"},
        {"1\n", "script line 1: missing command"},
        {"2 quit\n1 quit\n", "script line 2: times must not go back"},
        // Numbers that once ran forever, wrapped or were read in part.
        {"nan quit\n", "script line 1: expected a time"},
        {"inf quit\n", "script line 1: expected a time"},
        {"1e308 quit\n", "script line 1: expected a time"},
        {"1e309 quit\n", "script line 1: expected a time"},
        {"0.1 set-int coins 2147483648\n", "script line 1: expected an int, got '2147483648'"},
        {"0.1 set-int coins 1.5\n", "script line 1: expected an int"},
        {"0.1 expect-int coins -2147483649\n", "script line 1: expected an int"},
        {"0.1 set-float Music 1e39\n", "script line 1: expected a finite float"},
        {"0.1 set-float Music nan\n", "script line 1: expected a finite float"},
        {"0.1 drive inf 0\n", "script line 1: expected a finite number, got 'inf'"},
        {"0.1 move truck 1 2 3x\n", "script line 1: expected a finite number, got '3x'"},
        {"0.1 drag 0 0 1 1 inf\n", "script line 1: expected a finite number"},
        {"0.1 drag 0 0 1 1 1e300\n", "script line 1: a drag lasts from 0 to"},
    };
    for (auto& c : cases) {
        HeadlessRunner& r = runner();
        std::string err;
        EXPECT_FALSE(r.load_script(c.script, err)) << c.script;
        // Compared as a prefix, so a case may give just the start of the message.
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
    }
}

}  // namespace
}  // namespace platform_test
