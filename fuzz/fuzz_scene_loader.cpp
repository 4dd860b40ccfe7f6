// The scene and prefab loader on any bytes: the input is a scene file, and after a NUL byte a
// prefab file named "fuzz" that the scene may use. Loading gives errors, never a fault, and a
// scene reported as loaded has no errors.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/content.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/runtime/scene_loader.h"
#include "state/register_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Registry& registry = game::game_registry();
    const std::string dir = sw_fuzz::write_scene_input(data, size);

    // A fresh content reader each time: it keeps what it parsed.
    platform::Content content(dir, {SITEWORK_GENERATED_DIR});
    platform::Scene scene("fuzz");
    std::vector<std::string> errors;
    const bool ok = platform::load_scene_file("fuzz", scene, registry, content, errors);
    if (ok != errors.empty()) std::abort();
    return 0;
}
