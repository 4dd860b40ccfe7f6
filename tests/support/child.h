#pragma once
// Runs the game binary as a child process, as a player's shell would, for the tests of exit
// codes and of what a run leaves on disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

#ifndef SITEWORK_BINARY
#define SITEWORK_BINARY "sitework"
#endif

namespace sw_test {

struct ChildRun {
    int exit_code = -1;  // -1 when it did not exit by itself
    bool timed_out = false;
    std::string err;  // what it wrote on stderr
};

// Starts the game with `args`, stdout into `out_fd` (or /dev/null when -1) and stderr into a
// file; returns its pid. With `file_size_limit` at 0 or more, no file the game writes may grow
// past that many bytes: what a full disk does to a write.
inline pid_t start_game(const std::vector<std::string>& args, const std::string& err_file,
                        int out_fd = -1, long file_size_limit = -1) {
    std::vector<std::string> all{SITEWORK_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = out_fd >= 0 ? out_fd : ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::dup2(out, 1);
        if (file_size_limit >= 0) {
            // The write fails with EFBIG instead of the process being stopped by a signal.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(file_size_limit),
                               static_cast<rlim_t>(file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Runs the game to its end, killing it after `timeout` seconds.
inline ChildRun run_game(const std::vector<std::string>& args, const std::string& scratch_dir,
                         double timeout = 60, long file_size_limit = -1) {
    const std::string err_file = scratch_dir + "/stderr.txt";
    const pid_t pid = start_game(args, err_file, -1, file_size_limit);
    ChildRun r;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!r.timed_out && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.err = read_file_text(err_file);
    return r;
}

}  // namespace sw_test
