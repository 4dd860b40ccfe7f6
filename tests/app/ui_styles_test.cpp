// Every look a scene or prefab asks of the UI theme exists: a name the theme does not know draws
// a plain white box (the locks of the menu did, until "lock" was added).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/render/renderer.h"

namespace {

void collect(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (j.contains("type") && j["type"] == "Image" && j.contains("style") &&
            j["style"].is_string())
            out.insert(j["style"].get<std::string>());
        for (auto& [k, v] : j.items()) collect(v, out);
    } else if (j.is_array()) {
        for (auto& v : j) collect(v, out);
    }
}

TEST(UiStyles, EveryStyleTheContentUsesHasALook) {
    std::set<std::string> styles;
    const std::filesystem::path content = std::filesystem::path(SITEWORK_SOURCE_DIR) / "content";
    for (const char* dir : {"scenes", "prefabs"})
        for (auto& f : std::filesystem::directory_iterator(content / dir)) {
            if (f.path().extension() != ".json") continue;
            std::ifstream in(f.path());
            collect(nlohmann::json::parse(in), styles);
        }
    ASSERT_GT(styles.size(), 5u);
    for (const std::string& s : styles) EXPECT_TRUE(app::render::Renderer::knows_style(s)) << s;
    EXPECT_FALSE(app::render::Renderer::knows_style("no-such-look"));
}

}  // namespace
