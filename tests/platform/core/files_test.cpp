// The one way the game writes a file it keeps (progress, recordings, replays): whole or not at
// all, never through a link or onto something that is not a file, nothing left beside it.
#include "platform/core/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DurableWrite : public sw_test::TempDirTest {
protected:
    // Everything in the test's folder, so a leftover temporary shows up as an extra name. Sorted
    // because directory iteration has no set order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::string& path, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed by the end of this statement.
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(DurableWrite, ReplacesTheFileWholeAndLeavesNothingBeside) {
    std::string error;
    // Nothing exists at this path yet, so this covers creating a file; the next call covers
    // replacing one.
    ASSERT_TRUE(platform::write_file_durably(at("run.txt"), "first\n", error)) << error;
    bool replaced = false;
    bool ran_before = false;
    ASSERT_TRUE(platform::write_file_durably(
        at("run.txt"), "second\n", error,
        [&] {
            // The old file is still in place while the new one waits to take over.
            ran_before = true;
            EXPECT_EQ(read(at("run.txt")), "first\n");
        },
        &replaced))
        << error;
    EXPECT_TRUE(ran_before);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(read(at("run.txt")), "second\n");
    EXPECT_THAT(names(), ElementsAre("run.txt"));
}

TEST_F(DurableWrite, WhatIsNoFileOfOursIsRefusedAndLeftAsItWas) {
    write(at("target.txt"), "someone's notes\n");
    fs::create_symlink("target.txt", at("link.txt"));
    fs::create_directory(at("folder"));
    // Opening a pipe for writing blocks while nobody reads it, so the refusal has to come from
    // looking at its type first.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // The last two paths fail because of their parent: one is not there, the other is a regular
    // file.
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {at("link.txt"), "is a symbolic link"},        {at("folder"), "is not a regular file"},
        {at("pipe"), "is not a regular file"},         {at("missing/run.txt"), "does not exist"},
        {at("target.txt/run.txt"), "is not a folder"},
    };
    const auto before = names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The check made ahead of time and the write itself must give the same reason.
        EXPECT_THAT(platform::why_not_writable(c.path), HasSubstr(c.why));
        std::string error;
        EXPECT_FALSE(platform::write_file_durably(c.path, "replay\n", error));
        EXPECT_THAT(error, HasSubstr(c.why));
    }
    EXPECT_EQ(names(), before);
    // Looks at the link itself, so replacing it with a regular file would fail here, and writing
    // through it would fail on the next line.
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_EQ(read(at("target.txt")), "someone's notes\n");
    // An empty reason means the path can be written, even when a file is already there.
    EXPECT_EQ(platform::why_not_writable(at("target.txt")), "");
}

// A full disk mid-write: the old file stays whole and the temporary goes.
TEST_F(DurableWrite, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary) {
    write(at("run.txt"), "the old recording\n");
    // The size limit is set in a child process, because it would otherwise stay in force for the
    // tests that follow.
    const pid_t kid = ::fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past 4096 bytes returns an error instead of killing the
        // process. The 100000 bytes below therefore break off partway.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        // The child reports through its exit code, 0 for the expected failure. It leaves with
        // _exit so that the test runner's own exit work is not run twice.
        const bool ok =
            platform::write_file_durably(at("run.txt"), std::string(100000, 'x'), error);
        ::_exit(!ok && error.find("cannot write") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    // The child must have finished before the folder is looked at.
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail so";
    EXPECT_EQ(read(at("run.txt")), "the old recording\n");
    EXPECT_THAT(names(), ElementsAre("run.txt"));
}

TEST_F(DurableWrite, SameFileSeesLinksAndPathsNotYetMade) {
    write(at("prefs.json"), "{}");
    fs::create_symlink("prefs.json", at("soft"));
    fs::create_hard_link(at("prefs.json"), at("hard"));
    // This folder has to exist for "sub/.." to lead back to the parent.
    fs::create_directory(at("sub"));
    EXPECT_TRUE(platform::same_file(at("soft"), at("prefs.json")));
    EXPECT_TRUE(platform::same_file(at("hard"), at("prefs.json")));
    // Neither file exists, so the answer has to come from the folder they would be in plus the
    // name.
    EXPECT_TRUE(platform::same_file(at("sub/../prefs.json.bak"), at("prefs.json.bak")));
    EXPECT_FALSE(platform::same_file(at("prefs.json.bak"), at("prefs.json")));
    EXPECT_FALSE(platform::same_file(at("other.json"), at("prefs.json")));
}

}  // namespace
