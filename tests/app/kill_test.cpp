// The game killed at random moments while it saves, over and over on one progress file: after
// every kill the store loads cleanly and holds the last save that had completed, or a later one,
// never less. SITEWORK_KILLS sets how many kills (200 unless told).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "../support/child.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

int kill_count() {
    const char* v = std::getenv("SITEWORK_KILLS");
    return v ? std::max(1, std::atoi(v)) : 200;
}

// The largest N of the "prefs coins=N" trace lines in `text`.
int last_coins_line(const std::string& text) {
    int last = -1;
    const std::string key = " prefs coins=";
    for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + 1)) {
        const size_t end = text.find('\n', p);
        if (end == std::string::npos) break;  // a line still being written
        last = std::max(last, std::atoi(text.c_str() + p + key.size()));
    }
    return last;
}

TEST(KillWhileSaving, TheStoreAlwaysHoldsTheLastCompletedSaveOrALaterOne) {
    std::string pattern = (fs::temp_directory_path() / "sitework-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string prefs = (dir / "prefs.json").string();
    const std::string script = (dir / "saves.txt").string();

    // One new balance every half second of game time: each is saved in the frame that sets it,
    // so once the next one is traced, this one's save has completed. Runs always set higher
    // balances than the run before.
    constexpr int kSteps = 200;
    std::mt19937 rng(::testing::UnitTest::GetInstance()->random_seed());
    const int kills = kill_count();
    int floor = 0;  // what the store must hold at least
    int completed_kills = 0;
    for (int run = 1; run <= kills; ++run) {
        const int base = run * 1000;
        {
            std::ofstream s(script, std::ios::trunc);
            for (int k = 1; k <= kSteps; ++k) s << 0.5 * k << " set-int coins " << base + k << "\n";
        }
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = sw_test::start_game(
            {"--headless", "--trace", "--scene", "mainmenu", "--prefs", prefs, "--script", script},
            (dir / "stderr.txt").string(), out[1]);
        ::close(out[1]);
        ::fcntl(out[0], F_SETFL, O_NONBLOCK);
        std::string seen;
        auto drain = [&] {
            char buf[4096];
            for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
                seen.append(buf, static_cast<size_t>(n));
        };
        // Wait for the first balance, then kill somewhere among the saves that follow.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (last_coins_line(seen) < 0 && std::chrono::steady_clock::now() < give_up) {
            drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_GE(last_coins_line(seen), 0) << "the game never saved";
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 120000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++completed_kills;
        ::fcntl(out[0], F_SETFL, 0);
        drain();
        ::close(out[0]);

        const int traced = last_coins_line(seen);
        if (traced > base + 1) floor = std::max(floor, traced - 1);
        std::ostringstream diag;
        platform::Prefs store(prefs, diag);
        SCOPED_TRACE("run " + std::to_string(run) + ", last traced " + std::to_string(traced));
        ASSERT_TRUE(store.refusal().empty()) << store.refusal();
        ASSERT_EQ(diag.str(), "") << "the store was damaged";
        const int coins = store.get_int("coins");
        ASSERT_GE(coins, floor) << "a completed save was lost";
        ASSERT_LE(coins, traced) << "the store holds a balance never set";
        floor = coins;
    }
    EXPECT_GT(completed_kills, kills / 2) << "most runs were still saving when killed";
    std::printf("kill test: %d kills, %d of them mid-run; last balance %d\n", kills,
                completed_kills, floor);
    // Nothing piles up: no file set aside, and the temporaries of killed runs are gone.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"prefs.json", "prefs.json.bak", "prefs.json.lock",
                                               "saves.txt", "stderr.txt"}));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
