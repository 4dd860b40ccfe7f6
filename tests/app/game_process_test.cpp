// The game run as a player's shell runs it: bad values and paths end the run at once with exit
// code 2 and a message, damaged content fails the content check, and a run whose progress could
// not be saved does not exit as a success.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/child.h"
#include "../support/temp_dir.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// An environment variable set for the games this test starts, put back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

class GameProcess : public sw_test::TempDirTest {
protected:
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories(fs::path(at(name)).parent_path());
        std::ofstream(at(name), std::ios::binary) << text;
    }
    sw_test::ChildRun run(const std::vector<std::string>& args, long file_size_limit = -1) {
        return sw_test::run_game(args, dir_.string(), 60, file_size_limit);
    }
    // The game in its window, drawn offscreen, silent; the drivers' own allocations that live
    // as long as the process are no leaks of ours.
    sw_test::ChildRun run_window(const std::vector<std::string>& args) {
        ScopedEnv video("SDL_VIDEODRIVER", "offscreen"), audio("SDL_AUDIODRIVER", "dummy"),
            asan("ASAN_OPTIONS", "detect_leaks=0");
        return run(args);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(GameProcess, ABadNumberEndsTheRunAtOnceWithCode2) {
    write("nan.txt", "nan quit\n");
    write("far.txt", "1e308 quit\n");
    write("wide.txt", "0.1 set-int coins 2147483648\n");
    write("endless.txt", "0.1 drag 0 0 10 10 inf\n");
    // The store's file could not hold it, so no script may set it.
    write("long-key.txt", "0.1 set-int " + std::string(300, 'k') + " 1\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--seconds", "inf"},
        {"--headless", "--seconds", "1e309"},
        {"--headless", "--seconds", "nan"},
        {"--headless", "--seconds", ""},
        {"--headless", "--size", "64x64abc"},
        {"--headless", "--size", "4294967360x64"},
        {"--headless", "--script", at("nan.txt")},
        {"--headless", "--script", at("far.txt")},
        {"--headless", "--script", at("wide.txt")},
        {"--headless", "--script", at("endless.txt")},
        {"--headless", "--script", at("long-key.txt")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const auto r = run(args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("sitework: "));
    }
}

// A folder, a pipe, a device and a text file: none may be opened as a store, replaced or renamed.
TEST_F(GameProcess, APrefsPathThatIsNoProgressFileIsRefusedAndLeftAlone) {
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    write("notes.txt", "remember the milk\n");
    for (const std::string& path :
         {at("folder"), at("pipe"), std::string("/dev/null"), at("notes.txt")}) {
        SCOPED_TRACE(path);
        // Only the type is looked up, without opening the path, since opening a pipe could block
        // the test itself. Comparing it after the run shows whether the path was swapped for a
        // regular file.
        const auto type = fs::symlink_status(path).type();
        const auto r = run({"--headless", "--seconds", "0.5", "--prefs", path});
        EXPECT_FALSE(r.timed_out) << "a pipe must not block the start";
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("will not keep progress in " + path));
        EXPECT_EQ(fs::symlink_status(path).type(), type);
    }
    EXPECT_EQ(sw_test::read_file_text(at("notes.txt")), "remember the milk\n");
    // Nothing was moved aside or written beside them.
    std::vector<std::string> names;
    // Directory order is unspecified, so the names are sorted before comparing.
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "notes.txt", "pipe", "stderr.txt"}));
}

// One run must report all three bad scenes, so a failure in one may not end the check of the
// others. The exit code is 1 here, apart from the 2 for bad arguments.
TEST_F(GameProcess, DamagedContentFailsTheContentCheck) {
    std::string deep;
    // 20000 levels is far past the limit of 256, so the reader has to stop by depth rather than
    // recurse to the bottom and exhaust the stack.
    for (int i = 0; i < 20000; ++i) deep += R"({"name": "n", "children": [)";
    deep += "{}";
    for (int i = 0; i < 20000; ++i) deep += "]}";
    write("content/build.json", R"({"scenes": ["deep", "clip", "../../outside"]})");
    write("content/scenes/deep.json", R"({"objects": [)" + deep + "]}");
    // A name of 5000 characters is longer than file systems accept, so even looking the file up
    // fails with an error rather than a plain "not found".
    write("content/scenes/clip.json", R"({"clips": [{"id": "c", "file": ")" +
                                          std::string(5000, 'a') + R"("}], "objects": []})");
    const auto r = run({"--check-content", "--content", at("content")});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("scenes/deep.json: objects[0].children[0]"));
    EXPECT_THAT(r.err, HasSubstr("objects nest deeper than 256"));
    EXPECT_THAT(r.err, HasSubstr("scenes/clip.json: clips[0].file"));
    EXPECT_THAT(r.err, HasSubstr("'../../outside' is outside the content folder"));
}

// A disk that fills up: every save fails, which the run reports once and in its exit code.
TEST_F(GameProcess, ARunWhoseLastSaveFailedDoesNotExitAsASuccess) {
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "0.5 set-int " + std::string(200, 'k') + std::to_string(i) + " 5\n";
    write("keys.txt", lines);
    const std::string prefs = at("prefs.json");
    const auto failed = run({"--headless", "--script", at("keys.txt"), "--prefs", prefs}, 8192);
    EXPECT_EQ(failed.exit_code, 4) << failed.err;
    // Reported once for the whole streak, not once a frame.
    size_t reports = 0;
    for (size_t p = failed.err.find("could not save"); p != std::string::npos;
         p = failed.err.find("could not save", p + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << failed.err;

    const auto saved = run({"--headless", "--script", at("keys.txt"), "--prefs", prefs});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_THAT(sw_test::read_file_text(prefs), HasSubstr("k99\""));
}

// Progress named in a folder that is not there yet gets its folder, as the default place does.
TEST_F(GameProcess, APrefsPathInAMissingFolderGetsTheFolder) {
    write("coins.txt", "0.5 set-int coins 5\n");
    const std::string prefs = at("new/deeper/prefs.json");
    const auto r = run({"--headless", "--script", at("coins.txt"), "--prefs", prefs});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(sw_test::read_file_text(prefs), HasSubstr("\"coins\""));
    write("file", "not a folder");
    const auto refused =
        run({"--headless", "--script", at("coins.txt"), "--prefs", at("file/p.json")});
    EXPECT_EQ(refused.exit_code, 2) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("cannot make its folder"));
}

// A recording is checked before the run: never through a link, never over the progress file or
// its backup, never onto what is not a file or into a folder that is not there.
TEST_F(GameProcess, ARecordingPathThatWouldHarmAFileIsRefusedAtTheStart) {
    const std::string store = at("store/prefs.json");
    const std::string progress = R"({"version": 1, "values": {"coins": {"int": 900}}})";
    write("store/prefs.json", progress);
    write("notes.txt", "remember the milk\n");
    fs::create_symlink("notes.txt", at("link.txt"));
    fs::create_directory(at("folder"));
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {at("link.txt"), "is a symbolic link"},
        {store, "is the progress file"},
        {at("store/../store/prefs.json.bak"), "is the progress file's backup"},
        {at("folder"), "is not a regular file"},
        {at("missing/run.txt"), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r =
            run({"--headless", "--seconds", "0.5", "--prefs", store, "--record", c.path});
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("will not record to " + c.path + ": "));
        EXPECT_THAT(r.err, HasSubstr(c.why));
    }
    EXPECT_EQ(sw_test::read_file_text(store), progress);
    EXPECT_FALSE(fs::exists(store + ".bak"));
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_EQ(sw_test::read_file_text(at("notes.txt")), "remember the milk\n");
}

// The log and the screenshot go where the player names, but never through a link (which would
// send them into whatever it points at) nor onto a folder or a pipe: refused at the start.
TEST_F(GameProcess, ALogOrScreenshotPathThatIsNoRegularFileIsRefusedAtTheStart) {
    write("notes.txt", "remember the milk\n");
    fs::create_symlink("notes.txt", at("link.txt"));
    fs::create_symlink("gone.txt", at("dangling.txt"));
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const struct {
        const char* flag;
        std::string path;
        const char* message;
        const char* why;
    } cases[] = {
        {"--log", at("link.txt"), "cannot write the log file ", "is a symbolic link"},
        {"--log", at("dangling.txt"), "cannot write the log file ", "is a symbolic link"},
        {"--log", at("folder"), "cannot write the log file ", "is not a regular file"},
        {"--log", at("pipe"), "cannot write the log file ", "is not a regular file"},
        {"--log", at("missing/log.txt"), "cannot write the log file ", "does not exist"},
        {"--screenshot", at("link.txt"), "will not write the screenshot to ", "is a symbolic link"},
        {"--screenshot", at("dangling.txt"), "will not write the screenshot to ",
         "is a symbolic link"},
        {"--screenshot", at("folder"), "will not write the screenshot to ",
         "is not a regular file"},
        {"--screenshot", at("pipe"), "will not write the screenshot to ", "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + c.path);
        const auto r = run({"--headless", "--seconds", "0.5", c.flag, c.path});
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message + c.path + ": "));
        EXPECT_THAT(r.err, HasSubstr(c.why));
    }
    EXPECT_EQ(sw_test::read_file_text(at("notes.txt")), "remember the milk\n");
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_FALSE(fs::exists(at("gone.txt")));
    EXPECT_TRUE(fs::is_fifo(at("pipe")));

    // A regular file there is written over, from its start.
    write("log.txt", std::string(5000, 'x'));
    const auto r = run({"--headless", "--seconds", "0.5", "--log", at("log.txt")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(sw_test::read_file_text(at("log.txt")).find('x'), std::string::npos);
}

// A best run or a replay whose write was killed half-way leaves its temporary beside the kept
// runs. The next start clears those of writers that are gone, and nothing else: not a run, not a
// temporary of a writer still there, not a link of that name nor what it names.
TEST_F(GameProcess, TemporariesOfKilledWritesAreClearedFromTheReplaysAtTheStart) {
    const std::string store = at("store/prefs.json");
    // No process has this id (it is above any pid_max); this test's own process is there.
    const std::string gone = ".tmp-2147483646-", live = ".tmp-" + std::to_string(::getpid()) + "-";
    write("store/prefs.json", R"({"version": 1, "values": {}})");
    write("outside.txt", "not the game's\n");
    const std::vector<std::string> kept = {
        "level1.txt",           "level1.ghost",           "level1.txt" + live + "1",
        "notes.tmp-2147483646", "notes.tmp-2147483646-x", "link" + gone + "5",
        "folder" + gone + "6",
    };
    const std::vector<std::string> cleared = {"level1.txt" + gone + "3",
                                              "replay-20270101-120000.txt" + gone + "4"};
    for (const std::string& name : kept)
        if (name.rfind("link", 0) != 0 && name.rfind("folder", 0) != 0)
            write("store/replays/" + name, "kept\n");
    for (const std::string& name : cleared) write("store/replays/" + name, "half a run");
    fs::create_symlink(at("outside.txt"), at("store/replays/link" + gone + "5"));
    fs::create_directory(at("store/replays/folder" + gone + "6"));

    const auto r = run({"--headless", "--seconds", "0.2", "--prefs", store});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(at("store/replays")))
        left.push_back(e.path().filename());
    std::vector<std::string> want = kept;
    std::sort(left.begin(), left.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    EXPECT_EQ(sw_test::read_file_text(at("outside.txt")), "not the game's\n");
}

// A disk that fills up while the recording is written: the run fails, and the recording there
// before is still whole, with nothing half-written beside it.
TEST_F(GameProcess, ARecordingThatCannotBeWrittenWholeLeavesTheOldOne) {
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "0.01 set-int key" + std::to_string(i) + " 1\n";
    write("many.txt", lines);
    write("run.txt", "an older recording\n");
    const std::vector<std::string> args = {"--headless", "--script", at("many.txt"), "--record",
                                           at("run.txt")};
    const auto full = run(args, 4096);
    EXPECT_EQ(full.exit_code, 1) << full.err;
    EXPECT_THAT(full.err, HasSubstr("the recording was not written"));
    EXPECT_EQ(sw_test::read_file_text(at("run.txt")), "an older recording\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"many.txt", "run.txt", "stderr.txt"}));

    const auto room = run(args);
    EXPECT_EQ(room.exit_code, 0) << room.err;
    EXPECT_THAT(sw_test::read_file_text(at("run.txt")), HasSubstr("expect-int key299 1"));
}

// A script or replay path is looked at before it is read: only a regular file of a sane size.
TEST_F(GameProcess, AScriptThatIsNoRegularFileIsRefusedUnread) {
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    write("huge.txt", "");
    fs::resize_file(at("huge.txt"), (16u << 20) + 1);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"/dev/zero", "is not a regular file"},  {at("pipe"), "is not a regular file"},
        {at("folder"), "is not a regular file"}, {at("huge.txt"), "is larger than 16777216 bytes"},
        {at("missing.txt"), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = sw_test::run_game({"--headless", "--script", c.path}, dir_.string(), 20);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("sitework: " + c.path + " " + c.why));
    }
}

// Input quoted in a message never reaches the terminal as it is: an escape sequence in a
// script, an option or a key of the store is shown escaped.
TEST_F(GameProcess, MessagesShowTheControlCharactersOfWhatTheyQuote) {
    write("paint.txt", "0.1 click \x1b[31mred\x07\n");
    write("prefs.json", R"({"version": 1, "values": {"\u001b]0;owned\u0007": {"int": "x"}}})");
    const struct {
        std::vector<std::string> args;
        const char* shown;
    } cases[] = {
        {{"--headless", "--script", at("paint.txt")}, R"('\x1b[31mred\x07')"},
        {{"--headless", "--size", "\x1b[2J"}, R"('\x1b[2J')"},
        {{"--headless", "--seconds", "0.1", "--prefs", at("prefs.json")}, R"("\x1b]0;owned\x07")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto r = run(c.args);
        EXPECT_THAT(r.err, HasSubstr(c.shown));
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
    }
}

// A second copy of the game on a store that a first one holds: without a window it will not
// start; in the window it plays on without saving, and says so.
TEST_F(GameProcess, ASecondCopyOnAStoreNeverSaves) {
    const std::string path = at("prefs.json");
    std::ostringstream diag;
    platform::Prefs first(path, diag);
    first.set_int("coins", 7);
    ASSERT_TRUE(first.flush());
    const std::string kept = sw_test::read_file_text(path);
    write("coins.txt", "0.1 set-int coins 1\n");

    const auto headless = run({"--headless", "--script", at("coins.txt"), "--prefs", path});
    EXPECT_EQ(headless.exit_code, 2) << headless.err;
    EXPECT_THAT(headless.err, HasSubstr("the game is already running with this progress"));

    const auto window = run_window({"--seconds", "1", "--prefs", path});
    if (window.err.find("no display") != std::string::npos) GTEST_SKIP() << window.err;
    EXPECT_EQ(window.exit_code, 0) << window.err;
    EXPECT_THAT(window.err, HasSubstr("this copy does not save"));
    EXPECT_EQ(sw_test::read_file_text(path), kept);
}

// The game's own file at its default place, damaged as a crash can leave it, does not keep the
// player out: set aside, the backup restored. An empty XDG_DATA_HOME is no folder at the root.
TEST_F(GameProcess, ADamagedFileAtTheDefaultPlaceIsSetAsideAndTheBackupRestored) {
    const std::string folder = at("home/.local/share/Sitework/sitework");
    fs::create_directories(folder);
    write("home/.local/share/Sitework/sitework/prefs.json", std::string(4096, '\0'));
    write("home/.local/share/Sitework/sitework/prefs.json.bak",
          R"({"version": 1, "values": {"coins": {"int": 900}}})");
    ScopedEnv home("HOME", at("home").c_str()), data("XDG_DATA_HOME", "");
    const auto r = run_window({"--seconds", "1"});
    if (r.err.find("no display") != std::string::npos) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("restored from backup"));
    std::ostringstream diag;
    platform::Prefs store(folder + "/prefs.json", diag);
    EXPECT_EQ(store.get_int("coins"), 900);
    EXPECT_THAT(diag.str(), ::testing::IsEmpty());
    size_t aside = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1u);
}

}  // namespace
