/*
 * Turns the command line into an Options record, and finds the place where progress is kept by
 * default. parse_options walks the arguments once, left to right, stores each in the caller's
 * record and then judges the combinations, so those checks do not depend on the order of the
 * flags. A false return comes with a message in error, which main prints above usage() before
 * exiting with status 2; what was stored up to then stays in the record. Negative seconds and
 * soak_seconds mean not given, so the caller has to pass a fresh Options.
 */
#include "app/options.h"

#include <SDL.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/core/numbers.h"
#include "platform/runtime/headless.h"

namespace app {

const char* usage() {
    return "usage: sitework [--headless] [--seconds N] [--prefs FILE] [--no-ads] [--mobile]\n"
           "                [--script FILE] [--record FILE] [--trace] [--log FILE|-] [--scene "
           "NAME]\n"
           "                [--screenshot FILE] [--size WxH] [--content DIR]\n"
           "                [--autoplay] [--fullscreen] [--fps] [--msaa on|off] [--no-shadows]\n"
           "       sitework --soak SECONDS [--seed N] [--mobile] [--size WxH]\n"
           "       sitework --describe SCENE\n"
           "       sitework --check-content\n"
           "       sitework --has-window   (exit status 0 when a window can be opened)\n"
           "With --headless, --screenshot draws the last frame offscreen; without a display\n"
           "SDL's offscreen driver is used (or run the window under xvfb-run).\n"
           "In the window, F11 switches full screen, F3 shows the frame time, and --script or\n"
           "--autoplay play at normal speed so that the run can be watched.\n"
           "--record FILE writes the player's input as a script that --script replays exactly;\n"
           "the level-complete panel's Save replay keeps one in replays/ beside the progress\n"
           "file.\n"
           "--soak plays every level of every mode in the window with seeded random input for\n"
           "that many seconds, on a store of its own; it prints its seed first, and --seed\n"
           "plays the same run again.\n";
}

namespace {

// Both limits are themselves accepted: 64x64 passes and 63x720 does not.
constexpr int kMinSide = 64;
// Far beyond any screen, and small enough that width * height * 4 bytes of pixels fits an int.
constexpr int kMaxSide = 16384;

// Splits at the first lower-case x, so 1280x720 is read as 1280 and 720. The caller's width and
// height are written only after every test has passed, so a refused size leaves them as they were.
bool parse_size(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    if (!platform::parse_int(text.substr(0, x), w) || !platform::parse_int(text.substr(x + 1), h))
        return false;
    // The largest size, 16384x16384, needs 2^30 bytes at 4 bytes a pixel, half of what would
    // overflow a 32-bit int.
    if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

// A value option given twice keeps the last value; a plain switch can only be turned on.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument whatever it looks like, which is how "--log -" gets its "-".
        // Moving i on keeps the loop from reading the value as an option of its own.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--check-content")
            o.check_content = true;
        else if (a == "--no-ads")
            o.no_ads = true;
        else if (a == "--mobile")
            o.mobile = true;
        else if (a == "--trace")
            o.trace = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--has-window")
            o.has_window = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--fps")
            o.fps = true;
        else if (a == "--no-shadows")
            o.no_shadows = true;
        else if (a == "--msaa") {
            if (!value(v)) return false;
            if (v != "on" && v != "off") {
                error = "--msaa takes on or off";
                return false;
            }
            // Without this flag msaa stays Auto, which is a third state and not the same as Off.
            o.msaa = v == "on" ? Msaa::On : Msaa::Off;
        } else if (a == "--prefs") {
            if (!value(o.prefs_file)) return false;
        } else if (a == "--script") {
            if (!value(o.script_file)) return false;
        } else if (a == "--record") {
            if (!value(o.record_file)) return false;
        } else if (a == "--log") {
            if (!value(o.log_file)) return false;
        } else if (a == "--describe") {
            if (!value(o.describe)) return false;
        } else if (a == "--content") {
            if (!value(o.content_dir)) return false;
        } else if (a == "--scene") {
            if (!value(o.start_scene)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            // Zero is a real length, but a negative one would read as not given: main then runs a
            // script to its end, or 10 seconds when there is no script.
            if (!platform::parse_finite(v, o.seconds) || o.seconds < 0 ||
                o.seconds > platform::HeadlessRunner::kMaxTime) {
                error = "--seconds takes a number of seconds from 0 to " +
                        std::to_string(static_cast<int>(platform::HeadlessRunner::kMaxTime)) +
                        ", not '" + v + "'";
                return false;
            }
        } else if (a == "--soak") {
            if (!value(v)) return false;
            // Zero counts as a soak too, since the checks below and in main only ask whether the
            // number is negative.
            if (!platform::parse_finite(v, o.soak_seconds) || o.soak_seconds < 0 ||
                o.soak_seconds > platform::HeadlessRunner::kMaxTime) {
                error = "--soak takes a number of seconds from 0 to " +
                        std::to_string(static_cast<int>(platform::HeadlessRunner::kMaxTime)) +
                        ", not '" + v + "'";
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            // strtoull sets errno on overflow but does not clear it on success, so an older error
            // would otherwise look like a bad seed.
            errno = 0;
            o.seed = std::strtoull(v.c_str(), &end, 10);
            // Empty text would pass the other tests and read as 0, and strtoull would turn -1 into
            // the largest value instead of failing. Text such as 12ab stops with end on the a.
            if (v.empty() || v[0] == '-' || *end != '\0' || errno != 0) {
                error = "--seed takes a whole number, not '" + v + "'";
                return false;
            }
            // Any value of seed, 0 included, can be asked for, so a separate flag records that one
            // was.
            o.seed_given = true;
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!parse_size(v, o.width, o.height)) {
                error = "--size takes WIDTHxHEIGHT, each from " + std::to_string(kMinSide) +
                        " to " + std::to_string(kMaxSide) + ", not '" + v + "'";
                return false;
            }
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    // main opens the window only when headless is off, and autoplay or a script would supply the
    // input that the soak makes for itself.
    if (o.soak_seconds >= 0 && (o.headless || o.autoplay || !o.script_file.empty())) {
        error = "--soak plays in the window, with input of its own";
        return false;
    }
    if (o.seed_given && o.soak_seconds < 0) {
        error = "--seed goes with --soak";
        return false;
    }
    // Autoplay steers through its own runs; what it does is already in content/solutions.
    if (o.autoplay && !o.record_file.empty()) {
        error = "--record does not go with --autoplay";
        return false;
    }
    return true;
}

// Besides being the usual store, this path is one that main refuses to record over, so it is also
// asked for in runs that keep no progress.
std::string default_prefs_path() {
    // An empty XDG_DATA_HOME means the usual place, not a folder at the file system's root.
    if (const char* data_home = SDL_getenv("XDG_DATA_HOME"); data_home && !*data_home)
        ::unsetenv("XDG_DATA_HOME");
    // SDL creates the folder if it is missing and returns it with a trailing separator, so the
    // file name can be appended directly.
    char* p = SDL_GetPrefPath("Sitework", "sitework");
    // With no folder to be had, progress goes to a file in the current directory.
    if (!p) return "sitework-prefs.json";
    std::string s = std::string(p) + "prefs.json";
    // The string belongs to SDL's allocator; s already holds its own copy.
    SDL_free(p);
    return s;
}

}  // namespace app
