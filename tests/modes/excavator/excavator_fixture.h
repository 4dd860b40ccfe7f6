/*
 * Writes a scene to a temporary content folder, builds a harness on that folder and gives the
 * tests short probes into the loaded objects. A test calls load_level first, since every probe
 * goes through the harness it creates, and then runs one frame so the scene's set-up happens.
 * Timed checks start from touch, which returns the time of the contact frame, and step on with
 * run_until to offsets from it. The level number and scheme live in game statics outside the
 * harness, so load_level writes them on each load.
 */
#pragma once
// A small excavator scene written in the test: a level manager with three bodies, markers and
// level roots, one excavator with its four parts and loaded bucket, the six sand objects far
// apart from each other, and a truck with the mission-trigger component. It loads into the
// game's own registry, so every name it binds is checked as the real scene's are.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../support/harness.h"
#include "garage/storeE.h"
#include "modes/excavator/excavator.h"
#include "modes/excavator/gamemanagerExcvator.h"
#include "modes/excavator/playerscriptexcvator.h"
#include "platform/core/animation.h"
#include "platform/physics/rigidbody.h"
#include "state/handoff.h"

namespace excavator_test {

// Component fields refer to objects by id, while the tests look objects up by name, so the two are
// spelled the same wherever both are given. The starting states carry the sequence: sand1pick and
// sand3pick have live colliders, and the other four sand volumes start disabled until a chain
// opens them. The upper arm is turned 90 degrees about z and the body starts at 30 degrees about
// y, which the bound tests build on. The bucket's clip lasts 7 seconds, with equal keys that leave
// its rotation at zero.
inline const char* kFixtureScene = R"JSON({
  "textures": [
    {"id": "ex0"}, {"id": "ex1"}, {"id": "ex2"}, {"id": "tr0"}, {"id": "tr1"}, {"id": "tr2"}
  ],
  "materials": [
    {"id": "excvatormat"}, {"id": "truckmat"}, {"id": "grey"}, {"id": "green"}
  ],
  "objects": [
    {"name": "manager", "components": [{"type": "gamemanagerExcvator",
      "pausepanel": "pause", "congratspanel": "congrats", "completepanel": "complete",
      "blackpanel": "black", "adloading": "adload", "players": ["p0", "p1", "p2"],
      "instructionpanel": ["i0", "i1", "i2", "i3", "i4"],
      "startpositions": ["s0", "s1", "s2", "s3", "s4"],
      "levels": ["l0", "l1", "l2", "l3", "l4"],
      "excvatormat": "excvatormat", "truckmat": "truckmat",
      "exvatortex": ["ex0", "ex1", "ex2"], "myTexturesjeep": ["tr0", "tr1", "tr2"]}]},
    {"name": "p0", "id": "p0", "active": false, "position": [-50, 0, 0], "tag": "Player",
     "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"},
       {"type": "playerscriptexcvator", "finishcam": "fcam", "congratspanel": "congrats",
        "completepanel": "complete", "animcoin": "animcoin", "green": "green",
        "coinss": "coinlabel"}],
     "children": [{"name": "bedload", "active": false}]},
    {"name": "p1", "id": "p1", "active": false, "position": [-60, 0, 0],
     "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}],
     "children": [{"name": "p1child", "active": false}]},
    {"name": "p2", "id": "p2", "active": false, "position": [-70, 0, 5],
     "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
    {"name": "s0", "id": "s0", "position": [10, 0, 1], "rotation": [0, 10, 0]},
    {"name": "s1", "id": "s1", "position": [11, 0, 2], "rotation": [0, 20, 0]},
    {"name": "s2", "id": "s2", "position": [12, 0, 3], "rotation": [0, 30, 0]},
    {"name": "s3", "id": "s3", "position": [13, 0, 4], "rotation": [0, 40, 0]},
    {"name": "s4", "id": "s4", "position": [14, 0, 5], "rotation": [0, 50, 0]},
    {"name": "l0", "id": "l0", "active": false},
    {"name": "l1", "id": "l1", "active": false},
    {"name": "l2", "id": "l2", "active": false},
    {"name": "l3", "id": "l3", "active": false},
    {"name": "l4", "id": "l4", "active": false, "children": [
      {"name": "l4c0", "id": "l4c0"}, {"name": "l4c1", "id": "l4c1"}]},
    {"name": "i0", "id": "i0", "active": false},
    {"name": "i1", "id": "i1", "active": false},
    {"name": "i2", "id": "i2", "active": false},
    {"name": "i3", "id": "i3", "active": false},
    {"name": "i4", "id": "i4", "active": false},

    {"name": "exc", "id": "exc",
     "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]},
       {"type": "excavator", "movingspeed": 30, "bucketmove": 40, "upperarm": "upperarm",
        "lowerarm": "lowerarm", "bucket": "bucket", "body": "body", "excavtorbtns": "btns",
        "gameplaybtns": "drive"},
       {"type": "playerscriptexcvator", "finishcam": "fcam", "congratspanel": "congrats",
        "completepanel": "complete", "animcoin": "animcoin", "green": "green",
        "coinss": "coinlabel"}],
     "children": [
       {"name": "tracks"},
       {"name": "body", "id": "body", "rotation": [0, 30, 0], "children": [
         {"name": "upperarm", "id": "upperarm", "rotation": [0, 0, 90], "children": [
           {"name": "lowerarm", "id": "lowerarm", "children": [
             {"name": "bucket", "id": "bucket",
              "components": [{"type": "Animation", "enabled": false, "loop": false, "keys": [
                {"t": 0, "rotation": [0, 0, 0]}, {"t": 7, "rotation": [0, 0, 0]}]}],
              "children": [
                {"name": "shell"},
                {"name": "sandload", "active": false},
                {"name": "pouring", "active": false}]}]}]}]}]},

    {"name": "sand1pick", "position": [100, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "sand1drop", "id": "sand1drop", "position": [200, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true, "enabled": false}],
     "children": [{"name": "heap1", "active": false}, {"name": "marker1", "active": false}]},
    {"name": "sand2pick", "position": [300, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true, "enabled": false}],
     "children": [{"name": "marker2pick", "active": false}]},
    {"name": "sand2drop", "id": "sand2drop", "position": [400, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true, "enabled": false}],
     "children": [{"name": "heap2", "active": false}, {"name": "marker2", "active": false}]},
    {"name": "sand3pick", "position": [500, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "sand3drop", "position": [600, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true, "enabled": false}],
     "children": [{"name": "heap3", "active": false}, {"name": "marker3", "active": false}]},

    {"name": "coinA", "tag": "coin", "position": [700, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "coinB", "tag": "coin", "position": [710, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "coin", "position": [720, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "finishtagged", "tag": "Finish", "position": [730, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true}]},
    {"name": "finish", "position": [800, 0, 0],
     "components": [{"type": "BoxCollider", "is_trigger": true},
                    {"type": "MeshRenderer", "material": "grey"}]},
    {"name": "fcam", "id": "fcam", "active": false},

    {"name": "btns", "id": "btns"},
    {"name": "drive", "id": "drive", "active": false},
    {"name": "pause", "id": "pause", "active": false},
    {"name": "congrats", "id": "congrats", "active": false},
    {"name": "complete", "id": "complete", "active": false},
    {"name": "black", "id": "black", "active": false},
    {"name": "adload", "id": "adload", "active": false},
    {"name": "animcoin", "id": "animcoin", "active": false},
    {"name": "coinlabel", "id": "coinlabel", "components": [{"type": "Text"}]}
  ]
})JSON";

// A content folder of its own holding the fixture scene; it goes away with the test.
class FixtureContent {
public:
    FixtureContent() {
        // mkdtemp replaces the six trailing X characters in place, so the pattern has to be a
        // writable string, and it must end with them. The unique result keeps test processes
        // running side by side out of each other's folders.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sitework-excavator-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        // An ofstream creates a file but not its parent folder, so scenes has to exist before the
        // scene file is opened.
        std::filesystem::create_directories(dir_ / "scenes");
        // The name listed here, the file stem scenes/fixture.json and the name load_level passes
        // to load must all agree. Each stream is a temporary that closes at the end of its
        // statement, so both files are flushed before the constructor returns.
        std::ofstream(dir_ / "build.json") << R"({"scenes": ["fixture"]})";
        std::ofstream(dir_ / "scenes" / "fixture.json") << kFixtureScene;
    }
    ~FixtureContent() {
        std::error_code ec;
        // The error_code overload reports a filesystem failure through ec instead of throwing,
        // because an exception leaving a destructor would end the whole test run.
        std::filesystem::remove_all(dir_, ec);
    }
    // Each object owns its folder: a copy would delete it while the other still pointed there.
    // Declaring these also suppresses the implicit moves.
    FixtureContent(const FixtureContent&) = delete;
    FixtureContent& operator=(const FixtureContent&) = delete;
    std::string path() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
};

// Keeps the shared test defaults and changes only the content folder, so the FixtureContent has to
// outlive any engine started with these options.
inline platform::EngineOptions fixture_options(const FixtureContent& c) {
    platform::EngineOptions o = sw_test::default_options();
    o.content_dir = c.path();
    return o;
}

// The fixture loaded at a given level number; nothing has run yet (the first frame does the
// set-up).
class ExcavatorFixture : public ::testing::Test {
protected:
    void load_level(int level, int scheme = 0) {
        // Drops the old harness before building the next. With the assignment alone, the new one
        // would be constructed while the old still existed. This lets one test load several levels
        // in turn, as the second-drop test does.
        harness_.reset();
        harness_ = std::make_unique<sw_test::Harness>(fixture_options(content_));
        // Set before the load, so the level number is already in place when the first frame does
        // the set-up.
        game::handoff::levelnoE = level;
        set_scheme(scheme);
        harness_->load("fixture");
    }
    static void set_scheme(int s) { game::storeE::E = s; }

    sw_test::Harness& h() { return *harness_; }
    platform::ObjectRef obj(const std::string& name) { return h().find(name); }
    // Counts the parents too: l4c0 is active itself but stays hidden until l4 is switched on.
    bool shown(const std::string& name) { return obj(name).active_in_hierarchy(); }
    game::excavator& exc() { return *h().component<game::excavator>("exc"); }
    game::gamemanagerExcvator& manager() {
        return *h().component<game::gamemanagerExcvator>("manager");
    }
    bool kinematic(const std::string& name) {
        return obj(name).get<platform::Rigidbody>()->is_kinematic;
    }
    // Reads the collider's own switch, which is separate from visibility: sand1drop is active from
    // the start while its volume is off.
    bool volume_on(const std::string& name) {
        return obj(name).get<platform::BoxCollider>()->enabled();
    }
    // Tells whether the bucket's Animation is switched on, not how far the clip has played. At
    // levels 0, 1 and 3 it is still true 12 seconds after the second drop.
    bool dumping() { return obj("bucket").get<platform::Animation>()->enabled(); }
    int coins() { return h().prefs().get_int("coins"); }
    // Moves a body onto a volume and runs the frame whose physics step sees it; returns that
    // frame's time.
    double touch(const std::string& body, const std::string& target) {
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(h().runner().put(body, target)) << body << " -> " << target;
        h().frames(1);
        return last_frame();
    }
    // After a frame the clock already stands at the next one, so the frame just run is one step
    // back. With 60 frames a second, a clock of 0.5 means it ran at about 0.483.
    double last_frame() { return h().now() - platform::HeadlessRunner::kFrame; }
    // Runs every frame whose time is at most t.
    void run_until(double t) {
        while (h().now() <= t + 1e-9) h().frames(1);
    }

    // Declared before harness_ so that it is destroyed after it: the engine is gone before its
    // content folder is deleted.
    FixtureContent content_;
    // Null until load_level runs, so h() and every probe built on it need that call first.
    std::unique_ptr<sw_test::Harness> harness_;
};

}  // namespace excavator_test
