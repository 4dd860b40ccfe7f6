// Every level of every mode, played from the main menu through the garage with its solution,
// in one run with a fresh progress store: the game can be finished.
#include "app/autoplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/harness.h"

TEST(AppAutoplay, EveryLevelOfEveryModeIsWonFromTheMenu) {
    sw_test::Harness h;
    h.load("mainmenu");
    testing::internal::CaptureStdout();
    const int rc = app::run_autoplay(h.engine());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    // The closing line tells the game time played, the wall time it took and their ratio.
    const size_t at = out.find("autoplay: 15 of 15 levels won, ");
    ASSERT_NE(at, std::string::npos) << out;
    double played = 0, wall = 0, ratio = 0;
    ASSERT_EQ(
        std::sscanf(out.c_str() + at, "autoplay: 15 of 15 levels won, %lf s of play in %lf s, %lfx",
                    &played, &wall, &ratio),
        3)
        << out;
    EXPECT_GT(played, 250);  // the solutions hold about five minutes of play
    EXPECT_GT(wall, 0);
    EXPECT_NEAR(ratio, played / wall, 0.5 + played / wall * 0.05);
    // Winning each level opened the next one and the next mode.
    for (const char* key : {"lock4F", "loadermode", "lock4L", "excvatormode", "lock4E"})
        EXPECT_EQ(h.prefs().get_int(key), 1) << key;
    // Each level now has a best; every solution takes every coin of its level, and a clean run
    // like theirs is what the gold times ask for.
    for (const char* mode : {"F", "L", "E"})
        for (int level = 0; level < 5; ++level) {
            const std::string key = std::string("best.") + mode + std::to_string(level) + ".";
            EXPECT_GT(h.prefs().get_float(key + "time"), 0.0f) << key;
            EXPECT_EQ(h.prefs().get_int(key + "medal"), 3) << key;
        }
}

// The same level played twice from the same start gives the same run, event for event: the
// physics and the drives that steer through it repeat exactly.
TEST(AppAutoplay, ALevelPlayedTwiceRepeatsExactly) {
    std::vector<std::string> traces[2];
    for (auto& trace : traces) {
        sw_test::Harness h;
        h.load("mainmenu");
        testing::internal::CaptureStdout();
        const int rc = app::run_autoplay(h.engine(), "forklift level 0");
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0) << out;
        trace = h.engine().trace().lines();
    }
    ASSERT_GT(traces[0].size(), 20u);
    EXPECT_EQ(traces[0], traces[1]);
}
