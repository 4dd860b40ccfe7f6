// Each level's fastest run is kept beside the progress: a replay that plays the level again and
// the ghost of its machine. Watching it plays it on a store of its own and comes back to the
// level list; a damaged file is refused with a message and leaves the progress alone.
#include "app/best_runs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../support/harness.h"
#include "../support/solutions.h"
#include "../support/temp_dir.h"
#include "modes/common/level_medals.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/ghost.h"
#include "platform/runtime/recorder.h"
#include "state/handoff.h"

namespace {

std::string solution(double delay = 0) {
    return sw_test::solution_with_delay("forklift_level0.txt", delay);
}

class BestRuns : public sw_test::TempDirTest {
protected:
    std::string folder() const { return at("replays"); }
    std::string shown_time_;  // the complete panel's time line of the last run

    // Plays forklift level 0 in a fresh run on `prefs`' keys; returns the run's time.
    float play(platform::Prefs& prefs, double delay) {
        sw_test::Harness h;
        for (const auto& e : prefs.entries())
            e.is_int ? h.prefs().set_int(e.key, e.i) : h.prefs().set_float(e.key, e.f);
        app::BestRunFiles best(h.engine(), folder());
        platform::Recorder rec(h.engine());
        h.runner().set_recorder(&rec);
        best.set_recorder(&rec);
        game::handoff::levelnoF = 0;
        h.load("gameplayForklift");
        h.script(solution(delay), 0.2);
        EXPECT_TRUE(h.find_active("completepanel"));
        for (const auto& e : h.prefs().entries())
            e.is_int ? prefs.set_int(e.key, e.i) : prefs.set_float(e.key, e.f);
        best.set_recorder(nullptr);
        shown_time_ = h.find("RunTime").get<platform::Text>()->get_text();
        return h.find("LevelRun").ptr()->find_component<game::LevelRun>()->elapsed();
    }
};

TEST_F(BestRuns, OnlyAFasterRunReplacesTheKeptRunAndTheKeptRunPlaysThatRunAgain) {
    platform::Prefs store;
    const float slow = play(store, 3);
    const std::string slow_run = sw_test::read_file_text(folder() + "/best-F0.txt");
    const std::string slow_ghost = sw_test::read_file_text(folder() + "/best-F0.ghost");
    ASSERT_NE(slow_run.find("@0 scene gameplayForklift"), std::string::npos);
    ASSERT_EQ(slow_ghost.rfind("ghost 1\n", 0), 0u);

    const float fast = play(store, 0);
    EXPECT_NEAR(fast, slow - 3, 0.05f);
    const std::string fast_run = sw_test::read_file_text(folder() + "/best-F0.txt");
    EXPECT_NE(fast_run, slow_run);
    EXPECT_NE(sw_test::read_file_text(folder() + "/best-F0.ghost"), slow_ghost);

    const float slower = play(store, 1);
    EXPECT_EQ(sw_test::read_file_text(folder() + "/best-F0.txt"), fast_run)
        << "a slower run keeps nothing";
    EXPECT_FLOAT_EQ(store.get_float("best.F0.time"), fast);
    // After a restart, the panel tells the run from the best that the store holds.
    char shown[64];
    std::snprintf(shown, sizeof shown, "Time %.1f s\nBest %.1f s", static_cast<double>(slower),
                  static_cast<double>(fast));
    EXPECT_EQ(shown_time_, shown);

    // Played from any scene, on a fresh start, the kept run is the fast one again: its own
    // closing checks pass and it sets the same best.
    sw_test::Harness h;
    std::string err;
    ASSERT_TRUE(h.runner().load_script(fast_run, err)) << err;
    h.load("mainmenu");
    ASSERT_TRUE(h.runner().run_script(0.5)) << h.runner().error();
    EXPECT_FLOAT_EQ(h.prefs().get_float("best.F0.time"), fast);
    EXPECT_TRUE(h.find_active("completepanel"));
}

TEST_F(BestRuns, WatchingPlaysTheRunOnAStoreOfItsOwnAndComesBackToTheLevelList) {
    platform::Prefs store;
    const float time = play(store, 0);
    sw_test::Harness h;
    for (const auto& e : store.entries())
        e.is_int ? h.prefs().set_int(e.key, e.i) : h.prefs().set_float(e.key, e.f);
    h.prefs().set_int("coins", 1234);
    app::BestRunFiles best(h.engine(), folder());
    best.allow_watching(true);
    game::handoff::levelnoF = 3;
    h.load("mainmenu");
    h.script("0.1 click Play\n0.3 click Forklift\n", 0.1);
    EXPECT_EQ(h.find("LevelF0Medal").get<platform::Text>()->get_text(), "Gold");
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f s", static_cast<double>(time));
    EXPECT_EQ(h.find("LevelF0Best").get<platform::Text>()->get_text(), shown);
    EXPECT_EQ(h.find("ForkliftMedals").get<platform::Text>()->get_text(),
              "Gold 1  Silver 0  Bronze 0");
    EXPECT_FALSE(h.find_active("WatchF1")) << "no run kept for level 1";
    h.script(std::to_string(h.now() + 0.1) + " click WatchF0\n", 0.05);
    ASSERT_TRUE(best.watching());

    // The front end steps the watched frames, on the run's own timeline.
    uint64_t frame = h.runner().frame();
    bool completed = false;
    for (int i = 0; i < 60 * 60 && best.watching(); ++i) {
        best.step(static_cast<double>(frame++) / 60.0);
        completed = completed || h.find_active("completepanel");
    }
    ASSERT_FALSE(best.watching());
    EXPECT_TRUE(completed) << "the run was played to its end";
    best.step(static_cast<double>(frame++) / 60.0);  // the menu loads
    h.runner().set_frame(frame);
    h.frames(2);
    EXPECT_EQ(h.scene_name(), "mainmenu");
    EXPECT_TRUE(h.find_active("LevelPanelF")) << "back on the level list";
    EXPECT_EQ(h.prefs().get_int("coins"), 1234) << "the watched run paid nothing";
    EXPECT_FLOAT_EQ(h.prefs().get_float("best.F0.time"), time);
    EXPECT_EQ(game::handoff::levelnoF, 3) << "the chosen level is given back";
    EXPECT_TRUE(h.traced("watch best-F0"));
}

TEST_F(BestRuns, ADamagedKeptRunIsRefusedWithAMessageAndLeavesTheProgressAlone) {
    std::filesystem::create_directories(folder());
    sw_test::Harness h;
    h.prefs().set_int("coins", 77);
    h.prefs().set_float("best.F0.time", 30.0f);
    app::BestRunFiles best(h.engine(), folder());
    best.allow_watching(true);
    h.load("mainmenu");
    const std::string cases[] = {
        std::string("\0\0\0garbage", 10),
        "# a recorded level: replay with --headless --script FILE\n@0 start-int coins 5\n"
        "@0 start-static mainmenu.levelnoF 4\n@0 nonsense here\n",
        "# a recorded level\n@0 start-static nosuch.static 1\n@0 scene gameplayForklift\n",
        "# a recorded level\n@0 scene ../../etc/passwd\n"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::ofstream(folder() + "/best-F0.txt", std::ios::binary) << text;
        testing::internal::CaptureStderr();
        game::handoff::levelnoF = 2;
        const bool started = h.engine().app().watch_best_run("best-F0");
        uint64_t frame = h.runner().frame();
        for (int i = 0; i < 5 && best.watching(); ++i) best.step(static_cast<double>(frame++) / 60);
        h.runner().set_frame(frame);
        h.frames(2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(best.watching());
        EXPECT_NE(said.find("best-F0"), std::string::npos) << said;
        EXPECT_EQ(h.prefs().get_int("coins"), 77);
        EXPECT_FLOAT_EQ(h.prefs().get_float("best.F0.time"), 30.0f);
        EXPECT_EQ(game::handoff::levelnoF, 2);
        EXPECT_EQ(h.scene_name(), "mainmenu");
        if (started) {
            EXPECT_NE(said.find("no longer plays"), std::string::npos) << said;
        }
    }

    // A damaged ghost: refused with a message, and the level plays without one.
    std::ofstream(folder() + "/best-F0.ghost") << "ghost 1\nm 11/0 2\nn 0 1 0 0 0 1 0 0 0\n";
    testing::internal::CaptureStderr();
    game::handoff::levelnoF = 0;
    h.load("gameplayForklift");
    h.frames(2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ghost refused"), std::string::npos) << said;
    EXPECT_EQ(h.find("Ghost").child_count(), 0);
    EXPECT_EQ(h.prefs().get_int("coins"), 77);
}

// The ghost drives the best run beside the player, through the level's coins and volumes:
// nothing of it is solid, and nothing sees it.
TEST_F(BestRuns, TheGhostDrivesTheBestRunAndTakesNoCoinAndFiresNoVolume) {
    platform::Prefs store;
    play(store, 0);
    sw_test::Harness h;
    h.prefs().set_int("coins", 0);
    app::BestRunFiles best(h.engine(), folder());
    game::handoff::levelnoF = 0;
    h.load("gameplayForklift");
    h.frames(1);
    const platform::ObjectRef copy = h.find("Ghost").child(0);
    ASSERT_TRUE(copy);
    int solid = 0;
    h.scene().for_each_object([&](platform::GameObject* o) {
        for (const platform::GameObject* p = o; p; p = p->parent())
            if (p == copy.ptr()) {
                solid += o->find_component<platform::Rigidbody>() != nullptr;
                solid += o->find_component<platform::BoxCollider>() != nullptr;
            }
    });
    EXPECT_EQ(solid, 0);
    const platform::Vec3 start = copy.position();
    // The player closes the briefing and stands still while the ghost does the whole level.
    h.script("0.5 click instructionok\n", 12);
    EXPECT_GT(glm::distance(copy.position(), start), 5.0f) << "the ghost drove";
    EXPECT_TRUE(h.find_active("coin1")) << "the ghost took no coin";
    EXPECT_TRUE(h.find_active("coin2"));
    EXPECT_TRUE(h.find_active("pickforklift")) << "nor reached the pick-up";
    EXPECT_FALSE(h.find_active("congratspanel"));
    EXPECT_EQ(h.prefs().get_int("coins"), 0);
}

}  // namespace
