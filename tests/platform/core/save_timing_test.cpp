// When the engine writes the prefs file: the game soon after a value changes (the store spaces
// its saves a quarter second apart); a run that batches its saves (autoplay) when a scene changes
// and when it ends, so that it does not wait on the disk for every coin, yet ends with it all.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "../engine_fixture.h"

namespace platform_test {
namespace {

using namespace platform;

class CoreSaveTiming : public EngineTest {
protected:
    CoreSaveTiming() {
        scene_file("one", R"({"objects": [{"name": "a"}]})");
        scene_file("two", R"({"objects": [{"name": "b"}]})");
    }
    std::string prefs_file() const { return content.path() + "/prefs.json"; }
};

TEST_F(CoreSaveTiming, BatchedRunsSaveAtSceneChangesAndAtTheEndTheGameSoonAfterAChange) {
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batched" : "game");
        std::filesystem::remove(prefs_file());
        EngineOptions o = options();
        o.batch_saves = batch;
        auto prefs = std::make_unique<Prefs>(prefs_file(), std::cerr);
        Prefs* p = prefs.get();
        {
            Engine e(registry, std::move(prefs), o);
            ASSERT_TRUE(e.load_scene_now("one"));
            for (int i = 1; i <= 3; ++i) {
                p->set_int("coins", i * 10);
                e.frame(i * 0.5);
            }
            EXPECT_EQ(p->disk_writes(), batch ? 0 : 3);
            e.frame(2.0);  // nothing changed
            EXPECT_EQ(p->disk_writes(), batch ? 0 : 3);

            p->set_int("coins", 40);
            e.request_scene("two");
            e.frame(2.5);
            EXPECT_EQ(p->disk_writes(), batch ? 1 : 4);
            EXPECT_EQ(e.scene().name(), "two");

            p->set_int("coins", 50);
            e.frame(3.0);
            EXPECT_EQ(p->disk_writes(), batch ? 1 : 5);
        }
        // What was left unsaved went to disk as the run ended.
        std::ostringstream diag;
        Prefs reread(prefs_file(), diag);
        EXPECT_EQ(reread.get_int("coins"), 50);
    }
}

}  // namespace
}  // namespace platform_test
