// A level's clock runs from the briefing's OK to the congratulations, leaves out the pause, and
// the complete panel keeps the run's bests and shows them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../support/harness.h"
#include "../../support/solutions.h"
#include "modes/common/level_medals.h"
#include "state/handoff.h"

namespace game {
namespace {

std::string solution(double delay = 0) {
    return sw_test::solution_with_delay("forklift_level0.txt", delay);
}

std::string text_of(sw_test::Harness& h, const char* object) {
    return h.find(object).get<platform::Text>()->get_text();
}

TEST(LevelRun, AWonLevelKeepsItsBestsAndAReplayThatIsSlowerChangesNone) {
    sw_test::Harness h;
    handoff::levelnoF = 0;
    h.load("gameplayForklift");
    h.script(solution(), 0.2);
    ASSERT_TRUE(h.find_active("completepanel"));
    const float best = h.prefs().get_float("best.F0.time");
    // The solution's own timeline: from the OK at 0.5 s to the congratulations, 1.8 s after
    // the finish, with the drives between.
    EXPECT_GT(best, 8.0f);
    EXPECT_LT(best, 25.0f);
    EXPECT_EQ(h.prefs().get_int("best.F0.coins"), 2);
    EXPECT_EQ(h.prefs().get_int("best.F0.medal"), kGold);
    char line[64];
    std::snprintf(line, sizeof line, "best F0 %.2f gold", static_cast<double>(best));
    EXPECT_TRUE(h.traced(line)) << line;
    char shown[32];
    std::snprintf(shown, sizeof shown, "Time %.1f s", static_cast<double>(best));
    EXPECT_EQ(text_of(h, "RunTime"), shown);
    EXPECT_EQ(text_of(h, "RunMedal"), "Gold medal");
    EXPECT_EQ(text_of(h, "RunNext"), "Every coin taken");
    EXPECT_TRUE(h.find_active("NewBest"));

    // The panel's Replay, and the same run with 4 s lost after the OK: nothing changes.
    h.engine().trace().clear();
    h.script(std::to_string(h.now()) + " click replay\n", 0.1);
    ASSERT_EQ(h.scene_name(), "gameplayForklift");
    std::string err;
    ASSERT_TRUE(h.runner().load_script(solution(4), err, h.now())) << err;
    ASSERT_TRUE(h.runner().run_script(0.2)) << h.runner().error();
    ASSERT_TRUE(h.find_active("completepanel"));
    EXPECT_FLOAT_EQ(h.prefs().get_float("best.F0.time"), best);
    EXPECT_EQ(h.prefs().get_int("best.F0.medal"), kGold);
    EXPECT_FALSE(h.traced(" gold")) << "no best line for a slower run";
    EXPECT_FALSE(h.find_active("NewBest"));
    EXPECT_NE(text_of(h, "RunTime").find("Best"), std::string::npos);
    const float slower = h.find("LevelRun").ptr()->find_component<LevelRun>()->elapsed();
    EXPECT_NEAR(slower, best + 4.0f, 0.05f);
}

// While the pause panel is open the clock stands; the second of the advert before it counts,
// since the machine can still be driven then.
TEST(LevelRun, TheClockStartsAtTheBriefingsOkAndStandsWhilePaused) {
    sw_test::Harness h;
    handoff::levelnoF = 0;
    h.load("gameplayForklift");
    auto* run = h.find("LevelRun").ptr()->find_component<LevelRun>();
    h.seconds(3);
    EXPECT_FALSE(run->running());
    EXPECT_FLOAT_EQ(run->elapsed(), 0.0f) << "the briefing is still open";
    h.script("3.5 click instructionok\n5.5 click pausebtn\n12.5 click resume\n", 1.0);
    EXPECT_TRUE(run->running());
    // 2 s before the pause, 1 s of the advert, then 1 s after the resume (and its frame).
    EXPECT_NEAR(run->elapsed(), 4.0f, 0.05f);
    EXPECT_EQ(run->all_coins(), 2);
    EXPECT_EQ(run->coins_taken(), 0);
}

// Every gameplay scene gives each of its five levels a gold, a silver and a bronze time, each
// easier than the one before.
TEST(LevelRun, EveryLevelHasThreeTargetsInOrder) {
    for (const char* scene : {"gameplayForklift", "gameplayLoader", "gameplayExcvator"}) {
        SCOPED_TRACE(scene);
        sw_test::Harness h;
        h.load(scene);
        auto* run = h.find("LevelRun").ptr()->find_component<LevelRun>();
        ASSERT_EQ(run->gold.size(), 5u);
        ASSERT_EQ(run->silver.size(), 5u);
        ASSERT_EQ(run->bronze.size(), 5u);
        for (size_t n = 0; n < 5; ++n) {
            EXPECT_GT(run->gold[n], 0.0f) << n;
            EXPECT_LT(run->gold[n], run->silver[n]) << n;
            EXPECT_LT(run->silver[n], run->bronze[n]) << n;
        }
    }
}

}  // namespace
}  // namespace game
