// sitework: the game. Without flags it opens the window; --headless runs the same frame loop
// without one, for tests, scripts and autoplay.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/best_runs.h"
#include "app/bindings.h"
#include "app/describe.h"
#include "app/options.h"
#include "app/replays.h"
#include "app/window.h"
#include "platform/core/content.h"
#include "platform/core/files.h"
#include "platform/core/printable.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "platform/runtime/recorder.h"
#include "platform/runtime/scene_loader.h"
#include "state/register_game.h"

#ifndef SITEWORK_SOURCE_DIR
#define SITEWORK_SOURCE_DIR "."
#endif
#ifndef SITEWORK_GENERATED_DIR
#define SITEWORK_GENERATED_DIR "."
#endif

namespace {

int run_content_check(const platform::Registry& reg, platform::Content& content) {
    auto errors = platform::check_content(reg, content);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", platform::printable(e).c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "content check: %zu error(s)\n", errors.size());
        return 1;
    }
    std::printf("content check: %zu scenes ok\n", content.scenes().size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options o;
    std::string err;
    if (!app::parse_options(argc, argv, o, err)) {
        std::fprintf(stderr, "sitework: %s\n%s", platform::printable(err).c_str(), app::usage());
        return 2;
    }
    if (o.help) {
        std::printf("%s\n%s", app::usage(), platform::HeadlessRunner::script_help().c_str());
        return 0;
    }
    if (o.has_window) return app::window_supported() && app::display_available() ? 0 : 1;
    if (o.content_dir.empty()) o.content_dir = std::string(SITEWORK_SOURCE_DIR) + "/content";

    platform::Registry reg;
    game::register_game_components(reg);

    platform::EngineOptions eo;
    eo.content_dir = o.content_dir;
    eo.asset_dirs = {SITEWORK_GENERATED_DIR};
    eo.banners = eo.interstitials = !o.no_ads;
    eo.mobile = o.mobile;
    eo.trace = o.trace;
    // Autoplay only checks that the campaign can be won: it saves at scene changes and at the
    // end. A scripted headless run keeps every save it makes, as the game does.
    eo.batch_saves = o.autoplay && (o.headless || !app::window_supported());
    eo.screen_width = o.width;
    eo.screen_height = o.height;

    if (o.check_content) {
        platform::Content content(eo.content_dir, eo.asset_dirs);
        return run_content_check(reg, content);
    }

    // The log and the screenshot are written where the player says, but never through a link
    // or onto what is not a file: a link named as the log would send the game's output into
    // whatever it points at.
    std::FILE* log_file = nullptr;
    if (o.log_file == "-") {
        log_file = stderr;
    } else if (!o.log_file.empty()) {
        std::string why;
        const int fd = platform::open_regular_for_writing(o.log_file, why);
        if (fd >= 0 && !(log_file = ::fdopen(fd, "w"))) {
            why = std::strerror(errno);
            ::close(fd);
        }
        if (!log_file) {
            std::fprintf(stderr, "sitework: cannot write the log file %s: %s\n",
                         platform::printable(o.log_file).c_str(), why.c_str());
            return 2;
        }
    }
    if (!o.screenshot.empty()) {
        if (const std::string why = platform::why_not_writable(o.screenshot); !why.empty()) {
            std::fprintf(stderr, "sitework: will not write the screenshot to %s: %s\n",
                         platform::printable(o.screenshot).c_str(), why.c_str());
            if (log_file && log_file != stderr) std::fclose(log_file);
            return 2;
        }
    }

    std::unique_ptr<platform::Prefs> prefs;
    std::string prefs_file = o.prefs_file;
    // A script played in the window sets the store to what its recording began with: it plays
    // on a store of its own, never on the player's progress, unless --prefs names one.
    const bool headless = o.headless || !app::window_supported();
    // The soak too: it opens every level and plays with the settings.
    if (prefs_file.empty() && !o.headless && o.script_file.empty() && o.soak_seconds < 0)
        prefs_file = app::default_prefs_path();
    if (!prefs_file.empty()) {
        const std::string shown = platform::printable(prefs_file);
        // A folder named for the progress is made, as the default place's is.
        const std::filesystem::path folder = std::filesystem::path(prefs_file).parent_path();
        std::error_code ec;
        if (!folder.empty() && (std::filesystem::create_directories(folder, ec), ec)) {
            std::fprintf(stderr,
                         "sitework: will not keep progress in %s: cannot make its folder: %s\n",
                         shown.c_str(), ec.message().c_str());
            return 2;
        }
        const auto place =
            o.prefs_file.empty() ? platform::Prefs::Place::Default : platform::Prefs::Place::Named;
        prefs = std::make_unique<platform::Prefs>(prefs_file, std::cerr, place);
        // Never play on a path that is not a progress file: a save would replace what is there.
        if (!prefs->refusal().empty()) {
            std::fprintf(stderr, "sitework: will not keep progress in %s: %s\n", shown.c_str(),
                         prefs->refusal().c_str());
            return 2;
        }
        // Two copies on one store would each drop what the other saved. The window plays on
        // without saving and says so on screen; a run without one has nobody to tell.
        if (prefs->busy() && headless) {
            std::fprintf(stderr, "sitework: %s (%s); not starting a second copy on it\n",
                         platform::Prefs::kBusy, shown.c_str());
            return 2;
        }
    } else {
        prefs = std::make_unique<platform::Prefs>();
    }

    // Checked before anything runs, so that a recording that cannot be kept says so at once
    // rather than after the whole run. The player's own progress at the default place is never
    // written over either, even by a run that does not use it.
    if (!o.record_file.empty()) {
        const std::string why = app::why_not_a_recording(
            o.record_file, {prefs_file, prefs->path(), app::default_prefs_path()});
        if (!why.empty()) {
            std::fprintf(stderr, "sitework: will not record to %s: %s\n",
                         platform::printable(o.record_file).c_str(), why.c_str());
            return 2;
        }
    }

    // A trace is watched as it happens, often through a pipe: a line at a time.
    if (o.trace) std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::Engine engine(reg, std::move(prefs), eo);
    if (!prefs_file.empty()) {
        engine.app().set_replay_folder(app::replay_folder_for(prefs_file));
        // A best run or a replay whose write was cut short left its temporary beside the kept
        // runs. The copy that holds the store clears them; a second copy may be writing its own.
        if (!engine.prefs().busy()) platform::remove_stale_temps(engine.app().replay_folder());
    }
    // Each level's best run is kept beside the progress it belongs to; the soak's are not the
    // player's.
    std::unique_ptr<app::BestRunFiles> best_runs;
    if (!engine.app().replay_folder().empty() && o.soak_seconds < 0)
        best_runs = std::make_unique<app::BestRunFiles>(engine, engine.app().replay_folder());
    app::load_controls(engine);
    engine.trace().echo = o.trace;
    engine.debug_log().set_sink(log_file);

    if (!o.describe.empty()) {
        std::vector<std::string> errors;
        const bool ok = engine.load_scene_now(o.describe, &errors);
        for (auto& e : errors) std::fprintf(stderr, "%s\n", platform::printable(e).c_str());
        if (!ok) return 1;
        app::describe_scene(engine.scene(), std::cout);
        return 0;
    }

    std::vector<std::string> errors;
    if (!engine.content().read_build(errors)) {
        for (auto& e : errors) std::fprintf(stderr, "%s\n", platform::printable(e).c_str());
        return 1;
    }
    const std::string first =
        o.start_scene.empty() ? engine.content().scenes().front() : o.start_scene;
    if (!engine.load_scene_now(first, &errors)) {
        for (auto& e : errors) std::fprintf(stderr, "%s\n", platform::printable(e).c_str());
        return 1;
    }

    // A scripted run: autoplay, or an input script played to its end (or for --seconds).
    auto scripted = [&]() -> int {
        if (o.autoplay) return app::run_autoplay(engine);
        platform::HeadlessRunner runner(engine);
        if (!o.script_file.empty() && !runner.load_script_file(o.script_file, err)) {
            std::fprintf(stderr, "sitework: %s\n", err.c_str());
            return 2;
        }
        std::unique_ptr<platform::Recorder> recorder;
        if (!o.record_file.empty()) {
            recorder = std::make_unique<platform::Recorder>(engine);
            runner.set_recorder(recorder.get());
            if (best_runs) best_runs->set_recorder(recorder.get());
        }
        const double seconds = o.seconds >= 0 ? o.seconds : (o.script_file.empty() ? 10.0 : -1);
        const bool ok = seconds >= 0 ? runner.run_until(seconds) : runner.run_script(1.0);
        int code = ok ? 0 : 3;
        if (engine.load_failed()) code = 1;
        if (recorder && !app::write_record(*recorder, o.record_file) && code == 0) code = 1;
        if (best_runs) best_runs->set_recorder(nullptr);
        return code;
    };

    int rc = 0;
    if (headless) {
        if (!o.headless)
            std::printf("sitework: no window front end in this build; running headless\n");
        rc = scripted();
        if (!o.screenshot.empty() && app::write_screenshot(engine, o.screenshot) != 0 && rc == 0)
            rc = 1;
    } else if (o.autoplay || !o.script_file.empty()) {
        rc = app::run_window(engine, o, scripted);
    } else {
        rc = app::run_window(engine, o);
    }
    // Progress that could not be saved is a failed run, whatever else went well.
    if (!engine.prefs().flush() && rc == 0) rc = 4;
    if (log_file && log_file != stderr) std::fclose(log_file);
    return rc;
}
