// What the player is told about the progress file: a line while saving fails, in any scene,
// and in the first main menu of a run a line that damaged progress was set aside or restored.
#include "state/savenotice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "../support/harness.h"
#include "../support/temp_dir.h"
#include "state/keys.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Runs the game headless on a progress store in a temporary folder and reads the notice a player
// would see. Each test first prepares the path, with no folder, a cut-off file or an intact one.
// It then starts the game on that path, loads scenes and steps frames between checks.
class SaveNotice : public sw_test::TempDirTest {
protected:
    std::unique_ptr<sw_test::Harness> game_on(const std::string& path) {
        return std::make_unique<sw_test::Harness>(sw_test::default_options(),
                                                  std::make_unique<platform::Prefs>(path, diag_));
    }
    // The notice's text when it is shown, else "".
    static std::string shown_notice(sw_test::Harness& h) {
        // Only an active object is looked up, so a hidden notice reads as "" whatever text it
        // holds.
        auto o = h.find_active("SaveNoticeText");
        return o ? o.ptr()->find_component<platform::Text>()->get_text() : "";
    }

    std::ostringstream diag_;
};

TEST_F(SaveNotice, AFailingSaveIsShownInEveryKindOfSceneUntilASaveWorks) {
    const fs::path folder = dir_ / "later";
    for (const char* scene : {"mainmenu", "GarageForklift", "gameplayLoader"}) {
        SCOPED_TRACE(scene);
        // The previous pass created the folder; with it gone, saving fails again.
        fs::remove_all(folder);
        auto h = game_on((folder / "prefs.json").string());
        h->load(scene);
        h->frames(2);
        EXPECT_EQ(shown_notice(*h), "") << "nothing to say yet";
        h->prefs().set_int(keys::coins, 20);
        h->frames(2);
        EXPECT_EQ(shown_notice(*h), savenotice::kSaveFailed);
        // No value is set after this, so the notice can go only when the pending save is retried
        // and works.
        fs::create_directory(folder);
        h->seconds(2);
        EXPECT_EQ(shown_notice(*h), "");
        EXPECT_FALSE(h->prefs().dirty());
    }
}

TEST_F(SaveNotice, TheFirstMainMenuSaysOnceThatDamagedProgressWasRestored) {
    const std::string path = (dir_ / "prefs.json").string();
    {
        platform::Prefs prefs(path, diag_);
        prefs.set_int(keys::coins, 100);
        ASSERT_TRUE(prefs.flush());
        // The second flush leaves 100 as the backup of a file holding 200, so the run below starts
        // from 100.
        prefs.set_int(keys::coins, 200);
        ASSERT_TRUE(prefs.flush());
    }
    // Cut inside a key, so it cannot parse. The temporary stream closes at the end of the
    // statement, before the game opens the file.
    std::ofstream(path, std::ios::trunc) << "{\n  \"values\": {\n    \"coi";
    auto h = game_on(path);
    EXPECT_EQ(h->prefs().get_int(keys::coins), 100) << "restored from the backup";
    // A gameplay scene leaves the news for the menu.
    h->load("gameplayForklift");
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), "");
    h->load("mainmenu");
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), savenotice::kDamaged);
    h->seconds(7);
    EXPECT_EQ(shown_notice(*h), "") << "it goes after a while";
    h->load("mainmenu");
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), "") << "and is said once";
}

TEST_F(SaveNotice, AnUndamagedStoreSaysNothing) {
    const std::string path = (dir_ / "prefs.json").string();
    {
        platform::Prefs prefs(path, diag_);
        prefs.set_int(keys::coins, 100);
        ASSERT_TRUE(prefs.flush());
    }
    auto h = game_on(path);
    h->load("mainmenu");
    h->frames(2);
    // A save that works during the run must stay silent too, not just the undamaged start.
    h->prefs().set_int(keys::coins, 120);
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), "");
}

// A second copy of the game on the progress another one holds says, in every scene, that it
// does not save; not that saving failed.
TEST_F(SaveNotice, ASecondCopySaysItDoesNotSave) {
    const std::string path = (dir_ / "prefs.json").string();
    platform::Prefs first(path, diag_);
    for (const char* scene : {"mainmenu", "gameplayForklift"}) {
        SCOPED_TRACE(scene);
        auto h = game_on(path);
        h->load(scene);
        h->frames(2);
        EXPECT_EQ(shown_notice(*h), savenotice::kBusy);
        h->prefs().set_int(keys::coins, 20);
        h->seconds(1);
        EXPECT_EQ(shown_notice(*h), savenotice::kBusy);
    }
}

// The browser keeps the file's bytes in its own storage after each save: how that copy fares is
// what the player is told, whatever the file write did.
TEST_F(SaveNotice, TheHostsCopyOfTheProgressIsReportedAsThePlayerNeedsIt) {
    using HostCopy = platform::Prefs::HostCopy;
    auto h = game_on((dir_ / "prefs.json").string());
    h->load("gameplayForklift");
    h->frames(2);
    h->prefs().set_host_copy(HostCopy::Failing);
    h->frames(1);
    EXPECT_EQ(shown_notice(*h), savenotice::kSaveFailed) << "a copy that fails is a failed save";
    h->prefs().set_host_copy(HostCopy::Kept);
    h->frames(1);
    EXPECT_EQ(shown_notice(*h), "") << "gone once a copy is kept again";

    // Another tab owns the progress: said in every scene, for as long as it holds.
    h->prefs().set_host_copy(HostCopy::Elsewhere);
    for (const char* scene : {"mainmenu", "GarageLoader", "gameplayExcvator"}) {
        h->load(scene);
        h->seconds(8);
        EXPECT_EQ(shown_notice(*h), savenotice::kElsewhere) << scene;
    }

    // Nowhere to keep progress: said once, in the first main menu after it is known.
    h->prefs().set_host_copy(HostCopy::Unavailable);
    h->load("gameplayForklift");
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), "");
    h->load("mainmenu");
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), savenotice::kUnkept);
    h->seconds(7);
    EXPECT_EQ(shown_notice(*h), "");
    h->load("mainmenu");
    h->frames(2);
    EXPECT_EQ(shown_notice(*h), "") << "said once";
}

}  // namespace
}  // namespace game
