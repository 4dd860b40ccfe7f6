// Keys and pad buttons work the HUD's buttons through their actions: a bound key holds the tool
// button of the machine in use, a remapped one takes over, and pause reaches Resume once the
// pause panel covers the pause button.
#include "app/bindings.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "../support/harness.h"
#include "platform/ui/ui.h"

namespace {

platform::Vec2 centre(sw_test::Harness& h, const std::string& name) {
    auto* rt = h.find_active(name).ptr()->find_component<platform::RectTransform>();
    return h.engine().ui().screen_rect(*rt).center();
}

TEST(AppBindings, BoundKeysPressTheirButtonsAndARemappedKeyTakesOver) {
    sw_test::Harness h;
    app::load_controls(h.engine());
    h.load("gameplayForklift");
    h.script("0.3 click instructionok\n", 0.1);
    const auto at = app::bound_button(h.engine(), SDL_SCANCODE_R, "R");
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, centre(h, "forkup"));
    EXPECT_EQ(
        app::bound_button(h.engine(), app::pad_code(SDL_CONTROLLER_BUTTON_DPAD_DOWN), nullptr),
        centre(h, "forkdown"));
    EXPECT_FALSE(app::bound_button(h.engine(), SDL_SCANCODE_M, "M"));

    // Held, as the window holds it: the fork goes up.
    const platform::ObjectRef fork = h.find_active("fork");
    const float before = fork.ptr()->transform().position().y;
    char line[96];
    std::snprintf(line, sizeof line, "0.6 pointer-down 1021 %g %g\n1.6 pointer-up 1021 %g %g\n",
                  at->x, at->y, at->x, at->y);
    h.script(line);
    EXPECT_GT(fork.ptr()->transform().position().y, before + 0.1f);

    ASSERT_TRUE(h.engine().controls().bind("liftup", SDL_SCANCODE_M));
    EXPECT_FALSE(app::bound_button(h.engine(), SDL_SCANCODE_R, "R"));
    EXPECT_EQ(app::bound_button(h.engine(), SDL_SCANCODE_M, "M"), centre(h, "forkup"));

    EXPECT_EQ(app::bound_button(h.engine(), SDL_SCANCODE_ESCAPE, "Escape"), centre(h, "pausebtn"));
    h.script("2.0 click pausebtn\n", 2.0);  // the advert first, then the panel
    EXPECT_EQ(app::bound_button(h.engine(), SDL_SCANCODE_ESCAPE, "Escape"), centre(h, "resume"));
    // The tool buttons lie under the pause panel: their keys do nothing.
    EXPECT_FALSE(app::bound_button(h.engine(), SDL_SCANCODE_M, "M"));
}

}  // namespace
