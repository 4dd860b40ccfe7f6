#pragma once
#include <functional>
#include <string>

namespace platform {
class Engine;
}

namespace app {

// Multisampling: off by default where the GPU is the CPU, where it costs as much as the frame.
enum class Msaa { Auto, On, Off };

struct Options {
    bool headless = false;
    bool help = false;
    bool check_content = false;
    bool no_ads = false;
    bool mobile = false;
    bool trace = false;
    bool autoplay = false;
    bool has_window = false;  // only answer whether this build can open a window
    bool fullscreen = false;
    bool fps = false;  // the frame-time readout, also toggled with F3
    bool no_shadows = false;
    Msaa msaa = Msaa::Auto;
    double seconds = -1;
    // The window soak: a seeded player for this many seconds of real time (see app/soak.h).
    double soak_seconds = -1;
    unsigned long long seed = 0;
    bool seed_given = false;
    std::string prefs_file;
    std::string script_file;
    std::string record_file;  // the run's input, written as a replayable script at the end
    std::string log_file;
    std::string describe;
    std::string content_dir;
    std::string start_scene;
    std::string screenshot;
    int width = 1280;
    int height = 720;
};

bool parse_options(int argc, char** argv, Options& o, std::string& error);
const char* usage();
std::string default_prefs_path();
bool window_supported();
// Opens the window and runs the game in it. With a scripted run (a script, autoplay), that run
// steps the engine itself and the window shows each of its frames at normal speed.
int run_window(platform::Engine& engine, const Options& o,
               const std::function<int()>& scripted_run = {});

}  // namespace app
