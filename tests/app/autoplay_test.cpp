// Every level of every mode, played from the main menu through the garage with its solution,
// in one run with a fresh progress store: the game can be finished.
#include "app/autoplay.h"

#include <gtest/gtest.h>

#include "../support/harness.h"

TEST(AppAutoplay, EveryLevelOfEveryModeIsWonFromTheMenu) {
    sw_test::Harness h;
    h.load("mainmenu");
    testing::internal::CaptureStdout();
    const int rc = app::run_autoplay(h.engine());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("autoplay: 15 of 15 levels won"), std::string::npos) << out;
    // Winning each level opened the next one and the next mode.
    for (const char* key : {"lock4F", "loadermode", "lock4L", "excvatormode", "lock4E"})
        EXPECT_EQ(h.prefs().get_int(key), 1) << key;
}
