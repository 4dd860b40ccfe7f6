// Each loader level played to its end on the real scene, from its solution script, then one
// of the level-complete panel's buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../support/harness.h"
#include "modes/loader/gamemanagerLoader.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace game {
namespace {

std::string read_solution(int level) {
    const std::string path = std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/loader_level" +
                             std::to_string(level) + ".txt";
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Walk {
    int level;
    int coins;               // 500 and 20 for each coin taken
    const char* key;         // the unlock written when the panel shows, or nullptr
    const char* button;      // the level-end button pressed afterwards
    const char* next_scene;  // where it leads
    int next_level;          // levelnoL afterwards
    bool levelpanel;         // levelpanelL afterwards
    bool modepanel;          // modepanelL afterwards
};

void PrintTo(const Walk& w, std::ostream* os) { *os << "level " << w.level; }

class LoaderWalkthrough : public ::testing::TestWithParam<Walk> {};

TEST_P(LoaderWalkthrough, LevelIsWonAndItsPanelButtonLeadsOn) {
    const Walk w = GetParam();
    sw_test::Harness h;
    handoff::levelnoL = w.level;
    h.load("gameplayLoader");
    h.script(read_solution(w.level));

    EXPECT_EQ(h.prefs().get_int(keys::coins), w.coins);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(h.prefs().get_int(keys::lockL[k]), w.key && k == w.level + 1 ? 1 : 0)
            << keys::lockL[k];
    EXPECT_EQ(h.prefs().get_int(keys::excvatormode), w.level == 2 ? 1 : 0);
    // Nothing pays twice: the level stays at its reward however long it runs on.
    h.seconds(20);
    EXPECT_EQ(h.prefs().get_int(keys::coins), w.coins);

    const uint64_t scene_before = h.scene().serial();
    h.engine().ads().clear_calls();
    // Pressed this frame and released the next; the load follows that frame.
    std::string err;
    ASSERT_TRUE(h.runner().load_script(std::string("0 click ") + w.button, err, h.now())) << err;
    h.frames(2);
    ASSERT_TRUE(h.runner().script_done()) << h.runner().error();
    EXPECT_EQ(h.scene_name(), w.next_scene);
    EXPECT_NE(h.scene().serial(), scene_before);
    EXPECT_EQ(handoff::levelnoL, w.next_level);
    EXPECT_EQ(handoff::levelpanelL, w.levelpanel);
    EXPECT_EQ(handoff::modepanelL, w.modepanel);
    ASSERT_FALSE(h.ad_calls().empty());
    EXPECT_EQ(h.ad_calls().back(), "hide-banner bottom-left-rect");

    if (std::string(w.next_scene) == "gameplayLoader") {
        // The new scene sets up the level it was sent to.
        h.frames(1);
        EXPECT_TRUE(h.find_active("level" + std::to_string(w.next_level)));
        EXPECT_TRUE(h.find_active("Instructions" + std::to_string(w.next_level)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoaderLevels, LoaderWalkthrough,
    ::testing::Values(Walk{0, 540, "lock1L", "Next", "gameplayLoader", 1, false, false},
                      Walk{1, 500, "lock2L", "Replay", "gameplayLoader", 1, false, false},
                      Walk{2, 520, "lock3L", "Home", "mainmenu", 2, false, false},
                      Walk{3, 520, "lock4L", "Levels", "mainmenu", 3, true, false},
                      Walk{4, 540, nullptr, "Next", "mainmenu", 4, false, true}));

}  // namespace
}  // namespace game
