// A damaged scene or prefab file must give load errors, never a crash: the real content, cut
// short or with a value of the wrong kind put at a random place, is loaded and played for a
// few frames. Run it in the sanitizer build to see the memory faults a plain build hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "../engine_fixture.h"
#include "platform/core/load_context.h"

namespace platform_test {
namespace {

namespace fs = std::filesystem;
using platform::Json;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every value's JSON pointer, the root's included.
void pointers(const Json& j, const Json::json_pointer& at, std::vector<Json::json_pointer>& out) {
    out.push_back(at);
    if (j.is_object())
        for (auto& [k, v] : j.items()) pointers(v, at / k, out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) pointers(j[i], at / i, out);
}

// Values of every kind, and numbers that do not fit the fields they land in.
const std::vector<Json>& odd_values() {
    static const std::vector<Json> v = {Json(1),
                                        Json(-1),
                                        Json(2147483648LL),
                                        Json(1e30),
                                        Json(-1e30),
                                        Json(0.5),
                                        Json("x"),
                                        Json(""),
                                        Json(true),
                                        Json(nullptr),
                                        Json::array(),
                                        Json::object(),
                                        Json::array({1, 2}),
                                        Json("fl/x"),
                                        Json("#zz")};
    return v;
}

// One damaged copy of a file's text; `cut` tells whether it was cut short.
std::string mutate(const std::string& text, std::mt19937& rng, bool& cut) {
    cut = rng() % 4 == 0;
    if (cut) return text.substr(0, rng() % (text.size() - 1));
    Json j = Json::parse(text);
    std::vector<Json::json_pointer> at;
    pointers(j, Json::json_pointer(), at);
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
        const auto& p = at[rng() % at.size()];
        if (p.empty()) continue;
        if (!j.contains(p)) continue;  // under something replaced before
        if (rng() % 5 == 0) {
            Json& parent = j[p.parent_pointer()];
            if (parent.is_object()) {
                parent.erase(p.back());
                continue;
            }
        }
        j[p] = odd_values()[rng() % odd_values().size()];
    }
    return j.dump();
}

class CoreSceneLoaderFuzz : public ::testing::Test {
protected:
    CoreSceneLoaderFuzz() {
        fs::copy(real_, work_.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // One more scene, holding just the prefab under test.
        Json build = Json::parse(read_text(real_ / "build.json"));
        build["scenes"].push_back("prefabonly");
        std::ofstream(fs::path(work_.path()) / "build.json", std::ios::trunc) << build.dump();
    }
    // Loads `scene` with `file` (relative to the content folder) damaged, and plays a little.
    void load_damaged(const std::string& scene, const std::string& file, std::mt19937& rng) {
        const std::string original = read_text(real_ / file);
        bool cut = false;
        const std::string damaged = mutate(original, rng, cut);
        std::ofstream(fs::path(work_.path()) / file, std::ios::binary | std::ios::trunc) << damaged;
        auto o = sw_test::default_options();
        o.content_dir = work_.path();
        o.trace = false;
        sw_test::Harness h(o);
        std::vector<std::string> errors;
        const bool ok = h.engine().load_scene_now(scene, &errors);
        h.frames(3);
        EXPECT_EQ(ok, errors.empty());
        if (cut) {
            EXPECT_FALSE(ok) << "a file cut short loaded";
        }
        // Each error names the file it is in.
        for (auto& e : errors) EXPECT_EQ(e.rfind(work_.path(), 0), 0u) << e;
        std::ofstream(fs::path(work_.path()) / file, std::ios::binary | std::ios::trunc)
            << original;
    }

    const fs::path real_ = fs::path(SITEWORK_SOURCE_DIR) / "content";
    ContentDir work_;
};

TEST_F(CoreSceneLoaderFuzz, DamagedScenesAndPrefabsLoadWithErrorsAndNeverCrash) {
    std::mt19937 rng(20240611);
    std::vector<std::string> scenes;
    for (auto& e : fs::directory_iterator(real_ / "scenes"))
        if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    ASSERT_FALSE(scenes.empty());
    for (const auto& s : scenes)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(s + " #" + std::to_string(i));
            load_damaged(s, "scenes/" + s + ".json", rng);
        }
    for (auto& e : fs::directory_iterator(real_ / "prefabs")) {
        if (e.path().extension() != ".json") continue;
        const std::string name = e.path().stem().string();
        std::ofstream(fs::path(work_.path()) / "scenes/prefabonly.json", std::ios::trunc)
            << Json{{"objects", Json::array({Json{{"prefab", name}}})}}.dump();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(name + " #" + std::to_string(i));
            load_damaged("prefabonly", "prefabs/" + name + ".json", rng);
        }
    }
}

}  // namespace
}  // namespace platform_test
