// Each forklift level played to its end from its solution script on the real scene, then one
// button of the level-complete panel followed to where it leads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "modes/forklift/gamemanagerForklift.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace game {
namespace {

std::string read_solution_file(const std::string& name) {
    std::ifstream in(std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string solution(int level) {
    return read_solution_file("forklift_level" + std::to_string(level) + ".txt");
}

int shown_coins(sw_test::Harness& h) {
    int n = 0;
    h.scene().for_each_object([&](platform::GameObject* o) {
        if (o->active_in_hierarchy() && o->tag() == "coin") ++n;
    });
    return n;
}

struct Walkthrough {
    int level;
    const char* button;          // the level-complete panel's button pressed at the end
    const char* scene_after;     // where it leads
    int levelno_after;           // levelnoF once it has been pressed
    bool levelpanel, modepanel;  // the menu requests it leaves
};

void PrintTo(const Walkthrough& w, std::ostream* os) {
    *os << "level " << w.level << " " << w.button;
}

class ForkliftWalkthrough : public ::testing::TestWithParam<Walkthrough> {};

TEST_P(ForkliftWalkthrough, WinsTheLevelAndThePanelButtonLeadsOn) {
    const Walkthrough w = GetParam();
    sw_test::Harness h;
    handoff::levelnoF = w.level;
    h.load("gameplayForklift");
    h.frames(1);
    const int coins_in_level = shown_coins(h);
    ASSERT_GT(coins_in_level, 0) << "every level has coins";

    h.script(solution(w.level), 0.2);

    EXPECT_TRUE(h.find_active("completepanel"));
    EXPECT_EQ(shown_coins(h), 0) << "the walkthrough takes every coin";
    EXPECT_EQ(h.prefs().get_int(keys::coins), 500 + 20 * coins_in_level);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(h.prefs().get_int(keys::lockF[k]), k == w.level + 1 ? 1 : 0) << keys::lockF[k];
    EXPECT_EQ(h.prefs().get_int(keys::loadermode), w.level == 2 ? 1 : 0);

    h.engine().ads().clear_calls();
    // Stops at the end of the frame whose release clicked, before the next scene has run a
    // frame of its own (the menu takes its requests on its first frame).
    std::string err;
    ASSERT_TRUE(h.runner().load_script(std::to_string(h.now()) + " click " + w.button, err));
    const uint64_t serial = h.scene().serial();
    for (int i = 0; i < 10 && h.scene().serial() == serial; ++i) h.runner().step();
    EXPECT_EQ(h.scene_name(), w.scene_after);
    EXPECT_EQ(handoff::levelnoF, w.levelno_after);
    EXPECT_EQ(handoff::levelpanelF, w.levelpanel);
    EXPECT_EQ(handoff::modepanelF, w.modepanel);
    // The banner call after the load request still runs.
    ASSERT_FALSE(h.ad_calls().empty());
    EXPECT_EQ(h.ad_calls().front(), "hide-banner bottom-left-rect");
    if (w.scene_after == std::string("gameplayForklift")) {
        h.frames(1);
        EXPECT_TRUE(h.find_active("Level" + std::to_string(w.levelno_after)));
        EXPECT_FALSE(h.find_active("completepanel"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ForkliftWalkthrough,
    ::testing::Values(Walkthrough{0, "next", "gameplayForklift", 1, false, false},
                      Walkthrough{1, "replay", "gameplayForklift", 1, false, false},
                      Walkthrough{2, "home", "mainmenu", 2, false, false},
                      Walkthrough{3, "levels", "mainmenu", 3, true, false},
                      Walkthrough{4, "next", "mainmenu", 4, false, true}));

// The whole way from the main menu: the menu's level button, the garage's select button, the
// level, and what the run leaves in the trace.
TEST(ForkliftFromTheMenu, LevelZeroEndsWithTheRewardsAndTheNextLevelOpen) {
    sw_test::Harness h;
    h.load("mainmenu");
    std::string enter = read_solution_file("enter_forklift.txt");
    for (size_t p = enter.find("{LEVEL}"); p != std::string::npos; p = enter.find("{LEVEL}"))
        enter.replace(p, 7, "0");
    std::string err;
    ASSERT_TRUE(h.runner().load_script(enter, err, h.now())) << err;
    while (h.scene_name() != "gameplayForklift" && h.now() < 30) h.runner().step();
    ASSERT_EQ(h.scene_name(), "gameplayForklift") << h.runner().error();
    ASSERT_TRUE(h.runner().load_script(solution(0), err, h.now())) << err;
    ASSERT_TRUE(h.runner().run_script(0.2)) << h.runner().error();

    std::vector<std::string> chain;
    for (const auto& l : h.trace())
        if (l.find(" scene ") != std::string::npos)
            chain.push_back(l.substr(l.find(" scene ") + 7));
    EXPECT_EQ(chain, (std::vector<std::string>{"mainmenu", "GarageForklift", "gameplayForklift"}));
    EXPECT_TRUE(h.traced("prefs coins=20"));
    EXPECT_TRUE(h.traced("prefs coins=40"));
    EXPECT_TRUE(h.traced("prefs coins=540"));
    EXPECT_TRUE(h.traced("prefs lock1F=1"));
    EXPECT_TRUE(h.traced("shown completepanel"));
}

}  // namespace
}  // namespace game
