/*
 * Picks file names for recorded runs and hands the writing to Recorder::save. One path vets a name
 * the caller supplies and then writes it; the two calls are separate, so write_record does no
 * vetting itself. The other builds a time-stamped name in a folder, run through a callback left
 * with the engine's app.
 */
#include "app/replays.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/files.h"
#include "platform/core/printable.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/recorder.h"

namespace app {

std::string replay_folder_for(const std::string& prefs_file) {
    const std::filesystem::path folder = std::filesystem::path(prefs_file).parent_path();
    // A bare file name has no parent, so it gives the relative "replays"; "saves/p.txt" gives
    // "saves/replays".
    return (folder.empty() ? std::filesystem::path("replays") : folder / "replays").string();
}

std::string why_not_a_recording(const std::string& path, const std::vector<std::string>& stores) {
    if (std::string why = platform::why_not_writable(path); !why.empty()) return why;
    for (const std::string& store : stores) {
        // Without this skip, an empty entry would compare path with plain ".bak" and ".lock".
        if (store.empty()) continue;
        const struct {
            const char* suffix;
            const char* what;
        } kept[] = {{"", "the progress file"},
                    {".bak", "the progress file's backup"},
                    {".lock", "the progress file's lock"}};
        for (const auto& k : kept)
            if (platform::same_file(path, store + k.suffix))
                return platform::printable(path) + " is " + k.what;
    }
    return "";
}

std::string save_replay_into(const platform::Recorder& r, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The result in ec goes unchecked; a missing folder shows up when save fails.
    fs::create_directories(folder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Two saves within a second keep both.
    std::string path;
    for (int n = 0; n < 100; ++n) {
        path = (fs::path(folder) /
                (std::string("replay-") + stamp + (n ? "-" + std::to_string(n) : "") + ".txt"))
                   .string();
        // symlink_status does not follow links, so even a dangling link counts as a taken name and
        // moves on to "-1".
        if (!fs::exists(fs::symlink_status(path, ec))) break;
    }
    std::string error;
    if (!r.save(path, error)) {
        std::fprintf(stderr, "sitework: replay not saved: %s\n", error.c_str());
        return "";
    }
    return path;
}

void offer_replays(platform::Engine& e, const platform::Recorder& r) {
    // A run with no progress file has no folder of its own to keep replays in.
    if (e.app().replay_folder().empty()) return;
    // The lambda holds references, so both e and r must outlive the saver; the folder is looked up
    // again at each save.
    e.app().set_replay_saver([&e, &r] { return save_replay_into(r, e.app().replay_folder()); });
}

bool write_record(const platform::Recorder& r, const std::string& path) {
    std::string error;
    if (r.save(path, error)) return true;
    std::fprintf(stderr, "sitework: %s\n", error.c_str());
    return false;
}

}  // namespace app
