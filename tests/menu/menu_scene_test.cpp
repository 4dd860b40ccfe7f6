#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "state/handoff.h"

namespace {

const char* const kOverlays[] = {"LoaderLock", "ExcavatorLock", "LockF1", "LockF2", "LockF3",
                                 "LockF4",     "LockL1",        "LockL2", "LockL3", "LockL4",
                                 "LockE1",     "LockE2",        "LockE3", "LockE4"};

TEST(MenuScene, FreshInstallShowsEveryOverlayAndWonProgressOpensThemOnTheNextVisit) {
    sw_test::Harness h;
    h.load("mainmenu");
    h.frames(1);
    for (const char* o : kOverlays) EXPECT_TRUE(h.find(o).active_self()) << o;

    // Only forklift level 1 is playable: the others stay covered to the player.
    h.script(
        "0.10 click Play\n"
        "0.15 expect-shown LoaderLock\n"
        "0.15 expect-shown ExcavatorLock\n"
        "0.20 click Loader\n"
        "0.25 expect-shown ModePanel\n"
        "0.25 expect-hidden LevelPanelL\n"
        "0.30 click Forklift\n"
        "0.35 expect-shown LockF1\n"
        "0.35 expect-shown LockF4\n"
        "0.40 click LevelF2\n"
        "0.45 expect-hidden LoadingPicture\n"
        "0.50 set-int lock3F 1\n"
        "0.50 set-int loadermode 1\n",
        0.1);
    EXPECT_EQ(h.scene_name(), "mainmenu");

    h.load("mainmenu");
    std::string err;
    ASSERT_TRUE(
        h.runner().load_script("0.10 click Play\n"
                               "0.15 expect-hidden LoaderLock\n"
                               "0.15 expect-shown ExcavatorLock\n"
                               "0.20 click Loader\n"
                               "0.25 expect-shown LevelPanelL\n"
                               "0.25 expect-shown LockL1\n"
                               "0.30 click LevelBackL\n"
                               "0.35 click Forklift\n"
                               "0.40 expect-hidden LockF3\n"
                               "0.40 expect-shown LockF1\n"
                               "0.40 expect-shown LockF2\n"
                               "0.40 expect-shown LockF4\n"
                               "0.45 click LevelF3\n"
                               "1.20 expect-scene GarageForklift\n",
                               err, h.now()))
        << err;
    ASSERT_TRUE(h.runner().run_script()) << h.runner().error();
    EXPECT_EQ(game::handoff::levelnoF, 3);
}

TEST(MenuScene, ClickingThroughTheMenuFromAppStartReachesTheForkliftGarage) {
    sw_test::Harness h;
    h.load("splash");
    std::string err;
    ASSERT_TRUE(h.runner().load_script_file(
        std::string(SITEWORK_SOURCE_DIR) + "/content/scripts/menu_to_forklift_garage.txt", err))
        << err;
    ASSERT_TRUE(h.runner().run_script()) << h.runner().error();

    const std::vector<double> t = sw_test::times_in_order(
        h.trace(), {"scene mainmenu", "ad show-banner top-right", "ad show-banner top-left",
                    "shown ModePanel", "shown LevelPanelF", "shown LoadingPicture",
                    "call mainmenu.levelsF(0)", "ad interstitial", "scene GarageForklift"});
    ASSERT_EQ(t.size(), 9u) << "the menu's steps are missing or out of order";
    EXPECT_NEAR(t[0], 4.0, 0.1);
    EXPECT_NEAR(t[7] - t[6], 0.1, 0.02);
    EXPECT_NEAR(t[8] - t[6], 0.6, 0.04);
    EXPECT_EQ(game::handoff::levelnoF, 0);
}

}  // namespace
