/*
 * Saves a recorded run as a file, either under a timestamped name in a folder or at an exact path,
 * and turns a failed save into a line on stderr plus an empty string or false.
 */
#include "app/replays.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/options.h"
#include "platform/core/engine.h"
#include "platform/runtime/recorder.h"

namespace app {

std::string save_replay_into(const platform::Recorder& r, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code keeps this from throwing; a folder that could not be made shows up as a
    // failed save below.
    fs::create_directories(folder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Two saves within a second keep both.
    std::string path;
    for (int n = 0; n < 100; ++n) {
        // The first try has no number: replay-20240131-154210.txt, then
        // replay-20240131-154210-1.txt.
        path = (fs::path(folder) /
                (std::string("replay-") + stamp + (n ? "-" + std::to_string(n) : "") + ".txt"))
                   .string();
        if (!fs::exists(path, ec)) break;
    }
    std::string error;
    if (!r.save(path, error)) {
        std::fprintf(stderr, "sitework: replay not saved: %s\n", error.c_str());
        return "";
    }
    return path;
}

void offer_replays(platform::Engine& e, const platform::Recorder& r) {
    // The saver holds the recorder by reference, so the recorder must outlive it.
    e.app().set_replay_saver([&r] { return save_replay_into(r, replay_folder()); });
}

bool write_record(const platform::Recorder& r, const std::string& path) {
    std::string error;
    if (r.save(path, error)) return true;
    std::fprintf(stderr, "sitework: %s\n", error.c_str());
    return false;
}

}  // namespace app
