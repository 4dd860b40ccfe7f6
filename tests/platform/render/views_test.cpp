// The frame draws from the camera and light that their components keep listed as they come
// and go: the highest depth among the active cameras, and the first light; hidden objects,
// disabled components and an unloaded scene's leave the lists at once.
#include <gtest/gtest.h>

#include "../engine_fixture.h"
#include "platform/render/render.h"

namespace platform_test {
namespace {

using namespace platform;

constexpr const char* kScene = R"({"objects": [
  {"name": "low", "components": [{"type": "Camera", "depth": 0}]},
  {"name": "high", "components": [{"type": "Camera", "depth": 2}]},
  {"name": "also_high", "components": [{"type": "Camera", "depth": 2}]},
  {"name": "later", "active": false, "components": [{"type": "Camera", "depth": 5}]},
  {"name": "sun", "components": [{"type": "Light"}]},
  {"name": "lamp", "components": [{"type": "Light"}]}
]})";

class RenderViews : public EngineTest {
protected:
    RenderViews() {
        // build.json is read once per engine: every scene is written before the first load.
        scene_file("test", kScene);
        scene_file("empty", R"({"objects": []})");
        load_scene("test");
    }
    std::string camera() {
        const Camera* c = engine().views().camera();
        return c ? c->game_object().name() : "none";
    }
    std::string light() {
        const Light* l = engine().views().light();
        return l ? l->game_object().name() : "none";
    }
};

TEST_F(RenderViews, TheHighestDepthDrawsAndOfEqualsTheFirst) {
    EXPECT_EQ(camera(), "high");
    EXPECT_EQ(light(), "sun");
    find("later").show();
    EXPECT_EQ(camera(), "later");
    const struct {
        const char* what;
        std::function<void()> change;
        const char* camera;
        const char* light;
    } steps[] = {
        {"hiding the highest", [&] { find("later").hide(); }, "high", "sun"},
        {"disabling a camera", [&] { comp<Camera>("high").set_enabled(false); }, "also_high",
         "sun"},
        {"enabling it again puts it after its equal",
         [&] { comp<Camera>("high").set_enabled(true); }, "also_high", "sun"},
        {"hiding the first light", [&] { find("sun").hide(); }, "also_high", "lamp"},
        {"disabling the last", [&] { comp<Light>("lamp").set_enabled(false); }, "also_high",
         "none"},
        {"destroying cameras",
         [&] {
             destroy(find("also_high"));
             destroy(find("high"));
             frames(1);
         },
         "low", "none"},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(camera(), s.camera) << s.what;
        EXPECT_EQ(light(), s.light) << s.what;
    }
}

TEST_F(RenderViews, AnUnloadedSceneLeavesNothingListed) {
    load_scene("empty");
    EXPECT_EQ(camera(), "none");
    EXPECT_EQ(light(), "none");
}

}  // namespace
}  // namespace platform_test
