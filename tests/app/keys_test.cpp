// Keys work the buttons a player sees: Escape never quits mid-level. In a level it pauses, in a
// panel it goes back, in the main menu it asks whether to quit; a tool key holds its button.
#include <gtest/gtest.h>

#include <string>

#include "../support/harness.h"
#include "platform/ui/ui.h"

namespace {

// The name of the button a key would press now, or "" for none.
std::string pressed_by(sw_test::Harness& h, const char* key) {
    platform::GameObject* o = h.engine().ui().key_target(h.scene(), key);
    return o ? o->name() : "";
}

TEST(AppKeys, EscapeGoesBackOneStepAndNeverQuitsMidLevel) {
    const struct {
        const char* scene;
        const char* script;  // from the start of the run
        const char* escape;  // what Escape presses then
    } cases[] = {
        {"gameplayForklift", "", "instructionok"},
        {"gameplayForklift", "0.5 click instructionok\n", "pausebtn"},
        {"gameplayForklift", "0.5 click instructionok\n1.0 click pausebtn\n", "resume"},
        {"gameplayLoader", "0.5 click InstructionOK\n", "PauseButton"},
        {"gameplayExcvator", "0.5 click InstructionOK\n1.0 click PauseButton\n", "Resume"},
        {"mainmenu", "", "Exit"},
        {"mainmenu", "0.5 click Exit\n", "No"},
        {"mainmenu", "0.5 click Play\n", "ModeBack"},
        {"GarageLoader", "", "Back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " after: " + c.script);
        sw_test::Harness h;
        h.load(c.scene);
        h.script(c.script, 1.5);  // the pause panel comes a second after the press
        EXPECT_EQ(pressed_by(h, "escape"), c.escape);
    }
}

TEST(AppKeys, ToolKeysHoldTheirButtonsOnlyWhileTheyAreReachable) {
    sw_test::Harness h;
    h.load("gameplayForklift");
    h.seconds(0.3);
    // The instruction panel covers the HUD.
    EXPECT_EQ(pressed_by(h, "R"), "");
    h.script("0.5 click instructionok\n", 0.3);
    EXPECT_EQ(pressed_by(h, "R"), "forkup");
    EXPECT_EQ(pressed_by(h, "f"), "forkdown");
    EXPECT_EQ(pressed_by(h, "Z"), "");
}

}  // namespace
