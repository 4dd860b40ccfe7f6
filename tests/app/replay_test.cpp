// A recorded run is a script: played back from the same start it must give the same run, line
// for line of the trace, and end on the same panel with the same coins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "../support/temp_dir.h"
#include "app/bindings.h"
#include "app/replays.h"
#include "menu/ReplaySave.h"
#include "platform/runtime/recorder.h"

namespace {

std::string solution(const std::string& file) {
    return sw_test::read_file_text(std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/" + file);
}

std::string with_level(std::string text, int level) {
    for (size_t p = text.find("{LEVEL}"); p != std::string::npos; p = text.find("{LEVEL}"))
        text.replace(p, 7, std::to_string(level));
    return text;
}

struct Ending {
    std::vector<std::string> trace;
    int coins = 0;
    bool complete_shown = false;
    std::string scene;
};

Ending ending(sw_test::Harness& h) {
    return {h.trace(), h.prefs().get_int("coins"),
            static_cast<bool>(h.find_active("CompletePanel")), h.scene_name()};
}

// The store's values at the start are set before the scene in one run and on the first frame
// in the other; past them the traces must agree line for line.
std::vector<std::string> after_start(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& l : trace)
        if (l.rfind("0.00 prefs ", 0) != 0) out.push_back(l);
    return out;
}

// Excavator level 1 from the main menu: clicks, the dump truck driven through physics, and a
// store that already held coins and the open mode (so the recording has to carry the start).
TEST(AppReplay, ARecordedRunPlayedBackGivesTheSameTraceCoinsAndPanel) {
    Ending recorded;
    std::string script;
    {
        sw_test::Harness h;
        h.prefs().set_int("coins", 40);
        h.prefs().set_int("excvatormode", 1);
        h.prefs().set_float("Music", 0.25f);
        h.load("mainmenu");
        platform::Recorder rec(h.engine());
        h.runner().set_recorder(&rec);
        std::string err;
        ASSERT_TRUE(h.runner().load_script(with_level(solution("enter_excavator.txt"), 0), err))
            << err;
        for (int i = 0; i < 30 * 60 && h.scene_name() != "gameplayExcvator"; ++i) h.frames(1);
        ASSERT_EQ(h.scene_name(), "gameplayExcvator");
        ASSERT_TRUE(h.runner().load_script(solution("excavator_level0.txt"), err, h.now())) << err;
        ASSERT_TRUE(h.runner().run_script(0.5)) << h.runner().error();
        recorded = ending(h);
        script = rec.script();
    }
    ASSERT_TRUE(recorded.complete_shown);
    ASSERT_GT(recorded.coins, 0);
    // Raw input only: nothing in it steers by itself.
    EXPECT_EQ(script.find("drive-to"), std::string::npos);
    EXPECT_EQ(script.find("click"), std::string::npos);
    EXPECT_NE(script.find(" pointer-down "), std::string::npos);
    EXPECT_NE(script.find(" input "), std::string::npos);

    sw_test::Harness h;
    std::string err;
    ASSERT_TRUE(h.runner().load_script(script, err)) << err;
    EXPECT_EQ(h.prefs().get_int("excvatormode"), 1);  // before the menu looks at it
    h.load("mainmenu");
    // Its closing checks stop the run if the store or the scene differ.
    ASSERT_TRUE(h.runner().run_script(1.0)) << h.runner().error();
    const Ending replayed = ending(h);
    EXPECT_EQ(replayed.coins, recorded.coins);
    EXPECT_EQ(replayed.scene, recorded.scene);
    EXPECT_TRUE(replayed.complete_shown);
    const std::vector<std::string> want = after_start(recorded.trace);
    std::vector<std::string> got = after_start(replayed.trace);
    ASSERT_GE(got.size(), want.size());
    got.resize(want.size());  // the replay runs a little past the recording's end
    EXPECT_EQ(got, want);
}

// A replay that does not end where its recording did says so: its closing check fails.
TEST(AppReplay, AReplayThatEndsElsewhereFailsItsClosingCheck) {
    std::string script;
    {
        sw_test::Harness h;
        h.load("mainmenu");
        platform::Recorder rec(h.engine());
        h.runner().set_recorder(&rec);
        h.script("0.1 set-int coins 7\n0.3 click Play\n", 0.2);
        script = rec.script();
    }
    EXPECT_NE(script.find("expect-int coins 7"), std::string::npos) << script;
    // Drop the store change: the replay no longer ends with those coins.
    const size_t at = script.find(" set-int coins 7\n");
    ASSERT_NE(at, std::string::npos);
    script.replace(at, 17, " set-int coins 3\n");
    sw_test::Harness h;
    h.load("mainmenu");
    std::string err;
    ASSERT_TRUE(h.runner().load_script(script, err)) << err;
    EXPECT_FALSE(h.runner().run_script());
    EXPECT_NE(h.runner().error().find("expected coins=7"), std::string::npos) << h.runner().error();
}

// A key taken by "press a key" in the controls panel is part of the run: the replay binds it
// too, and so ends with the same bindings in the store.
TEST(AppReplay, ARunAcrossARemapReplaysWithTheKeyTheCaptureTook) {
    std::string script;
    {
        sw_test::Harness h;
        app::load_controls(h.engine());
        h.load("mainmenu");
        platform::Recorder rec(h.engine());
        h.runner().set_recorder(&rec);
        h.script("0.1 click Settings\n0.2 click MoreOptions\n0.3 click Bindliftup\n", 0.1);
        // As the window does: the key comes between two frames.
        ASSERT_TRUE(app::capture_input(h.engine(), SDL_SCANCODE_Z));
        h.frames(3);
        ASSERT_EQ(h.prefs().get_int("opt.bind.liftup.0"), SDL_SCANCODE_Z);
        script = rec.script();
    }
    EXPECT_NE(script.find(" capture " + std::to_string(SDL_SCANCODE_Z) + "\n"), std::string::npos)
        << script;
    sw_test::Harness h;
    app::load_controls(h.engine());
    std::string err;
    ASSERT_TRUE(h.runner().load_script(script, err)) << err;
    h.load("mainmenu");
    ASSERT_TRUE(h.runner().run_script(0.2)) << h.runner().error();
    EXPECT_TRUE(h.engine().controls().holds("liftup", SDL_SCANCODE_Z));

    // A capture line where no binding waits for a key is a replay gone astray.
    sw_test::Harness astray;
    app::load_controls(astray.engine());
    astray.load("mainmenu");
    ASSERT_TRUE(astray.runner().load_script("@2 capture 29\n", err)) << err;
    EXPECT_FALSE(astray.runner().run_script());
    EXPECT_NE(astray.runner().error().find("no binding waits for a key"), std::string::npos);
}

TEST(AppReplay, MalformedRecordedLinesAreRefusedWhenRead) {
    for (const char* line :
         {"@x pointer-down 0 1 2", "@-3 input 0 0 0", "@1 pointer-up 0 1", "@1 input 1 nan 0",
          "@1 screen 0x 720", "@1 pointer-move a 1 2", "@1 pointer-down 1.5 1 2"}) {
        SCOPED_TRACE(line);
        sw_test::Harness h;
        std::string err;
        EXPECT_FALSE(h.runner().load_script(line, err));
        EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    }
}

// Runs kept on disk, each test in a folder of its own that goes with it, even when it fails.
using AppReplayFiles = sw_test::TempDirTest;

// The level-complete panel's button keeps the run in the player's folder, a new file each
// time, and says so; where the folder cannot be made it says the replay was not saved.
TEST_F(AppReplayFiles, SaveReplayKeepsTheRunInTheFolderAndSaysWhetherItDid) {
    namespace fs = std::filesystem;
    const fs::path& dir = dir_;
    sw_test::Harness h;
    h.load("gameplayForklift");
    platform::Recorder rec(h.engine());
    fs::path folder = dir / "replays";
    h.engine().app().set_replay_saver([&] { return app::save_replay_into(rec, folder.string()); });
    h.script("0.3 click instructionok\n", 0.2);
    platform::ObjectRef button = h.find("SaveReplay");
    auto* saver = button.ptr()->find_component<game::ReplaySave>();
    const platform::Ref<platform::Text> label = saver->label;
    saver->save();
    saver->save();
    EXPECT_EQ(label->get_text(), "Replay saved");
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(folder)) files.push_back(f.path());
    ASSERT_EQ(files.size(), 2u);
    std::ofstream(dir / "taken") << "a file where the folder should be";
    folder = dir / "taken";
    testing::internal::CaptureStderr();
    saver->save();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(label->get_text(), "Not saved");
    EXPECT_NE(said.find("replay not saved"), std::string::npos) << said;

    // What was kept reads back as a script.
    const std::string kept = sw_test::read_file_text(files[0].string());
    EXPECT_NE(kept.find(" pointer-down "), std::string::npos);
    sw_test::Harness replay;
    std::string err;
    EXPECT_TRUE(replay.runner().load_script(kept, err)) << err;
}

// Saved replays go beside the progress file in use, wherever that is.
TEST_F(AppReplayFiles, SavedReplaysGoBesideTheProgressFileInUse) {
    namespace fs = std::filesystem;
    const fs::path& dir = dir_;
    sw_test::Harness h;
    h.load("gameplayForklift");
    platform::Recorder rec(h.engine());
    // A run without a progress file has nowhere of its own to keep them.
    app::offer_replays(h.engine(), rec);
    EXPECT_EQ(h.engine().app().save_replay(), "");
    h.engine().app().set_replay_folder(
        app::replay_folder_for((dir / "mine" / "prefs.json").string()));
    app::offer_replays(h.engine(), rec);
    const std::string saved = h.engine().app().save_replay();
    EXPECT_EQ(fs::path(saved).parent_path(), dir / "mine" / "replays");
    EXPECT_TRUE(fs::is_regular_file(saved));
}

}  // namespace
