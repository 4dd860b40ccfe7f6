// The headless script reader on any text, and the commands it accepts run for a few frames in
// the main menu: a malformed line is an error naming it, never a fault or a run that cannot end.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/core/registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "state/register_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Registry& registry = game::game_registry();
    registry.reset_statics();
    platform::EngineOptions o;
    o.content_dir = sw_fuzz::content_copy();
    o.asset_dirs = {SITEWORK_GENERATED_DIR};
    o.capture_log = true;
    platform::Engine engine(registry, nullptr, o);
    platform::HeadlessRunner runner(engine);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!runner.load_script(text, error)) {
        if (error.rfind("script line ", 0) != 0) std::abort();
        return 0;
    }
    std::vector<std::string> errors;
    engine.load_scene_now("mainmenu", &errors);
    // A few frames only: times far ahead simply do not come up.
    for (int i = 0; i < 8 && !engine.app().quit_requested(); ++i) runner.step();
    return 0;
}
