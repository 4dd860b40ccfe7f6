/*
 * Plays the menu as a player meets it: a fresh install with its overlays, a second visit after
 * progress, the whole way from app start to the forklift garage, and the pictures on the mode
 * tiles. Scripts click through the scene and check it as they run; what outlasts them, the scene
 * name, the trace and the level number in game::handoff, is checked afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "garage/storeE.h"
#include "garage/storeF.h"
#include "garage/storeL.h"
#include "platform/ui/ui.h"
#include "state/handoff.h"

namespace {

// Two overlays for the modes and four for each machine's levels. The levels run from 1 to 4, so
// level number 0 has none.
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
    // Neither covered click did anything: Loader left ModePanel open and LevelF2 started no
    // loading. The two keys set at the end of the script are looked at only after the next load.
    EXPECT_EQ(h.scene_name(), "mainmenu");

    h.load("mainmenu");
    std::string err;
    // Passing h.now() makes the script's times count from this second visit. LevelF3 is pressed at
    // 0.45 s and its garage is due 0.6 s later, at 1.05 s, so the check at 1.20 s leaves some
    // room.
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

    // Gives one time for each step found in this order. The indexes used below depend on the list:
    // 0 is the menu's load, 6 the level call, 7 the interstitial and 8 the garage.
    const std::vector<double> t = sw_test::times_in_order(
        h.trace(), {"scene mainmenu", "ad show-banner top-right", "ad show-banner top-left",
                    "shown ModePanel", "shown LevelPanelF", "shown LoadingPicture",
                    "call mainmenu.levelsF(0)", "ad interstitial", "scene GarageForklift"});
    // Must stop the test on failure, since a shorter result would be indexed past its end.
    ASSERT_EQ(t.size(), 9u) << "the menu's steps are missing or out of order";
    EXPECT_NEAR(t[0], 4.0, 0.1);
    EXPECT_NEAR(t[7] - t[6], 0.1, 0.02);
    EXPECT_NEAR(t[8] - t[6], 0.6, 0.04);
    EXPECT_EQ(game::handoff::levelnoF, 0);
}

}  // namespace

namespace {

// Each mode tile shows its machine in the paint scheme its garage has on show, and the picture
// is one the renderer can draw: a file that the content has, of the picture's own size.
TEST(MenuScene, ModeTilesShowTheirMachineInTheSchemeOnShow) {
    struct Tile {
        const char* picture;
        const char* machine;
        int* scheme;
    };
    // The scheme pointers lead to globals that outlive each Harness, which is why the value goes
    // back to 0 after a machine's three rounds.
    for (const Tile t : {Tile{"ForkliftPicture", "forklift", &game::storeF::F},
                         Tile{"LoaderPicture", "loader", &game::storeL::L},
                         Tile{"ExcavatorPicture", "excavator", &game::storeE::E}}) {
        for (int s : {2, 0, 1}) {
            sw_test::Harness h;
            *t.scheme = s;
            h.load("mainmenu");
            h.frames(1);
            // Opens the panel directly instead of pressing Play, then steps a frame before the
            // picture is read.
            h.find("ModePanel").show();
            h.frames(1);
            const auto* image = h.find(t.picture).ptr()->find_component<platform::Image>();
            ASSERT_NE(image, nullptr) << t.picture;
            const platform::Texture* pic = image->texture.ptr();
            ASSERT_NE(pic, nullptr) << t.picture;
            // The name ends in the scheme number: scheme 2 on the forklift must give
            // picture_forklift2.
            EXPECT_EQ(pic->name, std::string("picture_") + t.machine + std::to_string(s));
            // Four values for each pixel, so a 200 by 100 picture would need 80000.
            EXPECT_EQ(pic->pixels().size(), static_cast<size_t>(pic->width * pic->height * 4));
            EXPECT_GT(pic->width, 100);
        }
        *t.scheme = 0;
    }
}

}  // namespace
