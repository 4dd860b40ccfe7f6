// The window soak's promise: a run that fails plays again from its seed. Its first line names the
// seed, and two runs of one seed over the same game time do the same things on the same frames.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../support/child.h"
#include "../support/temp_dir.h"

namespace {

class WindowSoak : public sw_test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // A hidden window on SDL's offscreen driver, silent; the GL driver's allocations are
        // left to the screen tests' leak check.
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (sw_test::run_game({"--has-window"}, dir_.string()).exit_code != 0)
            GTEST_SKIP() << "no window can be opened here";
    }
    // The run's stdout, and its exit code.
    std::string soak(const std::string& seed, int& code) {
        const std::string out = at("out-" + seed + ".txt");
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = sw_test::start_game(
            {"--soak", "600", "--seed", seed, "--seconds", "25", "--size", "320x180", "--trace"},
            at("err.txt"), fd);
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return sw_test::read_file_text(out);
    }
};

TEST_F(WindowSoak, TheSameSeedPlaysTheSameRun) {
    int code = -1;
    const std::string first = soak("11", code);
    EXPECT_EQ(code, 0) << sw_test::read_file_text(at("err.txt"));
    EXPECT_EQ(first.rfind("soak: seed 11 ", 0), 0u) << first.substr(0, 200);
    // It got somewhere: out of the start-up chain, with clicks and keys on the way.
    EXPECT_NE(first.find("scene mainmenu"), std::string::npos);
    EXPECT_NE(first.find(" clicks, "), std::string::npos);

    const std::string again = soak("11", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(first, again);
}

}  // namespace
