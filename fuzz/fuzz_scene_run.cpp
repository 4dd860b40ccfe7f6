// A scene made of any bytes, loaded with the game's components and played for a few frames with
// a finger on the screen, as a damaged content file would be in the game.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "state/register_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Registry& registry = game::game_registry();
    const std::string dir = sw_fuzz::write_scene_input(data, size);

    registry.reset_statics();
    platform::EngineOptions o;
    o.content_dir = dir;
    o.asset_dirs = {SITEWORK_GENERATED_DIR};
    o.capture_log = true;
    platform::Engine engine(registry, nullptr, o);
    platform::HeadlessRunner runner(engine);
    std::vector<std::string> errors;
    engine.load_scene_now("fuzz", &errors);
    std::string error;
    // A tap and a drag across the middle while it runs.
    runner.load_script("0 drag 640 360 200 500 0.05\n0.02 drive 1 0.5\n", error);
    for (int i = 0; i < 6 && !engine.app().quit_requested(); ++i) runner.step();
    return 0;
}
