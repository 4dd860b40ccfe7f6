#pragma once
#include <string>

namespace platform {
class Engine;
}

namespace app {

struct Options {
    bool headless = false;
    bool help = false;
    bool check_content = false;
    bool no_ads = false;
    bool mobile = false;
    bool trace = false;
    bool autoplay = false;
    bool has_window = false;  // only answer whether this build can open a window
    double seconds = -1;
    std::string prefs_file;
    std::string script_file;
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
int run_window(platform::Engine& engine, const Options& o);

}  // namespace app
