#pragma once
// The game as the benchmarks play it: its content, and each gameplay level entered from the
// main menu through its buttons, as a player would, every level already open. Built against an
// earlier commit for a before-and-after comparison, only `game::game_registry()` needs that
// commit's way of registering the components in its place.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "state/register_game.h"

namespace bench {

inline const std::string kContent = std::string(SITEWORK_SOURCE_DIR) + "/content";

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline platform::EngineOptions game_options() {
    platform::EngineOptions o;
    o.content_dir = kContent;
    o.asset_dirs = {SITEWORK_GENERATED_DIR};
    return o;
}

struct Level {
    std::string name, scene, enter, solution;
    int number = 0;
};

// The levels in the order autoplay plays them.
inline std::vector<Level> levels() {
    std::vector<Level> out;
    const auto plan = nlohmann::json::parse(read_text(kContent + "/solutions/autoplay.json"));
    for (auto& run : plan["runs"])
        out.push_back(
            {run["name"], run["scene"], run["enter"], run["solution"], run["vars"]["LEVEL"]});
    return out;
}

// From the main menu into the level, then a second to settle; false with `err` if it is not
// reached.
inline bool enter_level(platform::Engine& e, platform::HeadlessRunner& r, const Level& level,
                        std::string& err) {
    // As in the window: the logs of sounds played and adverts asked for are for tests.
    e.audio().set_recording(false);
    e.ads().set_recording(false);
    for (const char* mode : {"F", "L", "E"})
        for (int n = 1; n <= 4; ++n) e.prefs().set_int("lock" + std::to_string(n) + mode, 1);
    e.prefs().set_int("loadermode", 1);
    e.prefs().set_int("excvatormode", 1);
    if (!e.load_scene_now("mainmenu")) {
        err = "no main menu";
        return false;
    }
    std::string script = read_text(kContent + "/solutions/" + level.enter);
    for (size_t p; (p = script.find("{LEVEL}")) != std::string::npos;)
        script.replace(p, 7, std::to_string(level.number));
    if (!r.load_script(script, err, r.now())) return false;
    const double end = r.now() + 30;
    while (e.scene().name() != level.scene && r.now() < end && r.error().empty()) r.step();
    if (e.scene().name() != level.scene) {
        err = "did not reach " + level.scene + " " + r.error();
        return false;
    }
    return r.run_script(1.0);
}

}  // namespace bench
