#pragma once
// Props are tested in small scenes of their own, built on the game's shared assets and the real
// crane prefab, with the engine's components and the props registered.
#include <fstream>
#include <sstream>
#include <string>

#include "../platform/engine_fixture.h"

namespace game {
void register_props_components(platform::Registry& r);
}

namespace props_test {

inline std::string source_file(const std::string& rel) {
    std::ifstream in(std::string(SITEWORK_SOURCE_DIR) + "/" + rel);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PropsTest : public platform_test::EngineTest {
public:
    PropsTest() {
        game::register_props_components(registry);
        registry.reset_statics();
        content.write("assets.json", source_file("content/assets.json"));
        content.write("prefabs/crane.json", source_file("content/prefabs/crane.json"));
    }
    // The pictures and the generated sounds that the shared assets name.
    platform::EngineOptions props_options() const {
        platform::EngineOptions o = options();
        o.asset_dirs = {std::string(SITEWORK_SOURCE_DIR) + "/content", SITEWORK_GENERATED_DIR};
        return o;
    }
    // Writes every scene first: the engine reads the build once.
    void begin() { start(props_options()); }
};

}  // namespace props_test
