// The game run as a player's shell runs it: bad values and paths end the run at once with exit
// code 2 and a message, damaged content fails the content check, and a run whose progress could
// not be saved does not exit as a success.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/child.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class GameProcess : public sw_test::TempDirTest {
protected:
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories(fs::path(at(name)).parent_path());
        std::ofstream(at(name), std::ios::binary) << text;
    }
    sw_test::ChildRun run(const std::vector<std::string>& args, long file_size_limit = -1) {
        return sw_test::run_game(args, dir_.string(), 60, file_size_limit);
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
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--seconds", "inf"},         {"--headless", "--seconds", "1e309"},
        {"--headless", "--seconds", "nan"},         {"--headless", "--seconds", ""},
        {"--headless", "--size", "64x64abc"},       {"--headless", "--size", "4294967360x64"},
        {"--headless", "--script", at("nan.txt")},  {"--headless", "--script", at("far.txt")},
        {"--headless", "--script", at("wide.txt")}, {"--headless", "--script", at("endless.txt")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const auto r = run(args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("sitework: "));
    }
}

TEST_F(GameProcess, APrefsPathThatIsNoProgressFileIsRefusedAndLeftAlone) {
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    write("notes.txt", "remember the milk\n");
    for (const std::string& path :
         {at("folder"), at("pipe"), std::string("/dev/null"), at("notes.txt")}) {
        SCOPED_TRACE(path);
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
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "notes.txt", "pipe", "stderr.txt"}));
}

TEST_F(GameProcess, DamagedContentFailsTheContentCheck) {
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += R"({"name": "n", "children": [)";
    deep += "{}";
    for (int i = 0; i < 20000; ++i) deep += "]}";
    write("content/build.json", R"({"scenes": ["deep", "clip", "../../outside"]})");
    write("content/scenes/deep.json", R"({"objects": [)" + deep + "]}");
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

TEST_F(GameProcess, ARunWhoseLastSaveFailedDoesNotExitAsASuccess) {
    write("coins.txt", "0.5 set-int coins 5\n");
    const std::string prefs = at("no-such-folder/prefs.json");
    const auto failed = run({"--headless", "--script", at("coins.txt"), "--prefs", prefs});
    EXPECT_EQ(failed.exit_code, 4) << failed.err;
    // Reported once for the whole streak, not once a frame.
    size_t reports = 0;
    for (size_t p = failed.err.find("could not save"); p != std::string::npos;
         p = failed.err.find("could not save", p + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << failed.err;

    fs::create_directory(at("no-such-folder"));
    const auto saved = run({"--headless", "--script", at("coins.txt"), "--prefs", prefs});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_THAT(sw_test::read_file_text(prefs), HasSubstr("\"coins\""));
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

}  // namespace
