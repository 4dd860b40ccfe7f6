#include "menu/levellock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/harness.h"
#include "objects.h"
#include "state/handoff.h"

namespace {

using menu_test::SceneBuilder;

struct WinCase {
    char mode;
    int level;
    // The complete list of keys expected, each with the value 1; empty means that the win stores
    // nothing.
    std::vector<std::string> keys;
};

class MenuLevelLock : public ::testing::TestWithParam<WinCase> {};

// Shows a hidden level-complete panel carrying the mode's component, as a won level does.
TEST_P(MenuLevelLock, ShowingThePanelWritesExactlyTheKeysOfTheWonLevel) {
    const WinCase& c = GetParam();
    sw_test::Harness h;
    SceneBuilder b;
    platform::GameObject* panel = b.object("LevelComplete", false);
    if (c.mode == 'F') SceneBuilder::add<game::levellockF>(panel);
    if (c.mode == 'L') SceneBuilder::add<game::levellockL>(panel);
    if (c.mode == 'E') SceneBuilder::add<game::levellockE>(panel);
    b.install(h.engine());
    h.frames(1);
    ASSERT_EQ(h.prefs().size(), 0u) << "nothing is written while the panel is hidden";
    ASSERT_EQ(h.engine().app().keep_progress_asks(), 0);

    // Every mode's level number is set, so a component reading the wrong one shows up.
    game::handoff::levelnoF = c.mode == 'F' ? c.level : 1;
    game::handoff::levelnoL = c.mode == 'L' ? c.level : 1;
    game::handoff::levelnoE = c.mode == 'E' ? c.level : 1;
    panel->set_active(true);

    EXPECT_EQ(h.prefs().size(), c.keys.size());
    for (const auto& k : c.keys) EXPECT_EQ(h.prefs().get_int(k), 1) << k;
    // A real level won asks the host to keep the progress for good; no level, no ask.
    const bool real_level = c.level >= 0 && c.level <= 4;
    EXPECT_EQ(h.engine().app().keep_progress_asks(), real_level ? 1 : 0);

    // Shown again (a replayed win): the same keys, still 1, and nothing else.
    panel->set_active(false);
    panel->set_active(true);
    EXPECT_EQ(h.prefs().size(), c.keys.size());
}

// Level n writes lock n+1, so F with 2 gives "lock3F". That level also writes a mode key for F and
// L, but none for E.
INSTANTIATE_TEST_SUITE_P(
    , MenuLevelLock,
    ::testing::Values(WinCase{'F', 0, {"lock1F"}}, WinCase{'F', 1, {"lock2F"}},
                      WinCase{'F', 2, {"lock3F", "loadermode"}}, WinCase{'F', 3, {"lock4F"}},
                      WinCase{'F', 4, {}}, WinCase{'F', 5, {}}, WinCase{'F', -1, {}},
                      WinCase{'L', 0, {"lock1L"}}, WinCase{'L', 1, {"lock2L"}},
                      WinCase{'L', 2, {"lock3L", "excvatormode"}}, WinCase{'L', 3, {"lock4L"}},
                      WinCase{'L', 4, {}}, WinCase{'L', 7, {}}, WinCase{'E', 0, {"lock1E"}},
                      WinCase{'E', 1, {"lock2E"}}, WinCase{'E', 2, {"lock3E"}},
                      WinCase{'E', 3, {"lock4E"}}, WinCase{'E', 4, {}}, WinCase{'E', -3, {}}),
    [](const ::testing::TestParamInfo<WinCase>& i) {
        // Test names cannot hold a minus sign, so F with -1 becomes "FMinus1".
        const int l = i.param.level;
        return std::string(1, i.param.mode) +
               (l < 0 ? "Minus" + std::to_string(-l) : std::to_string(l));
    });

}  // namespace
