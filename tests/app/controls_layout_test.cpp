// Every hand and every size: with the on-screen driving controls in any scheme, size and side,
// no HUD button of any machine sits under them, and no two HUD buttons shown together overlap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/harness.h"
#include "app/driving_controls.h"
#include "platform/ui/ui.h"
#include "state/keys.h"

namespace {

using platform::GameObject;
using platform::Rect;

bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

struct Placed {
    std::string name;
    const GameObject* group;  // tool buttons of different groups never show together
    bool tool;
    Rect rect;
};

// The HUD's buttons as they stand once the level has started: the held tool buttons, and the
// pause, camera and horn buttons beside them.
std::vector<Placed> hud_buttons(sw_test::Harness& h) {
    std::vector<Placed> out;
    h.scene().for_each_object([&](GameObject* o) {
        auto* b = o->find_component<platform::Button>();
        auto* rt = o->find_component<platform::RectTransform>();
        if (!b || !rt) return;
        const bool tool = !b->press.empty() && !b->release.empty();
        const std::string& n = o->name();
        if (!tool && n != "pausebtn" && n != "PauseButton" && n != "CameraView" && n != "Horn")
            return;
        out.push_back({n, o->parent(), tool, h.engine().ui().screen_rect(*rt)});
    });
    return out;
}

TEST(AppControlsLayout, NoControlOverlapsAnotherInEitherHandAtAnySize) {
    for (const char* scene : {"gameplayForklift", "gameplayLoader", "gameplayExcvator"})
        for (int left = 0; left < 2; ++left) {
            SCOPED_TRACE(std::string(scene) + (left ? " left-handed" : " right-handed"));
            sw_test::Harness h;
            h.prefs().set_int(game::keys::opt_left_handed, left);
            h.load(scene);
            h.frames(1);
            const std::vector<Placed> buttons = hud_buttons(h);
            ASSERT_GE(buttons.size(), 3u);
            // Pairs of buttons that can show at once.
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j) {
                    const Placed &a = buttons[i], &b = buttons[j];
                    if (a.tool && b.tool && a.group != b.group) continue;
                    EXPECT_FALSE(overlaps(a.rect, b.rect)) << a.name << " and " << b.name;
                }
            for (int size = 0; size < 3; ++size)
                for (int scheme : {0, 2}) {
                    h.prefs().set_int(game::keys::opt_control_size, size);
                    app::DrivingControls c;
                    c.layout(scheme, 1280, 720, 1, app::controls_fit(h.prefs()));
                    const auto& shapes = c.shapes();
                    for (size_t i = 0; i < shapes.size(); ++i) {
                        for (size_t j = i + 1; j < shapes.size(); ++j)
                            EXPECT_FALSE(overlaps(shapes[i].rect, shapes[j].rect))
                                << "driving controls " << i << " and " << j;
                        for (const Placed& b : buttons)
                            EXPECT_FALSE(overlaps(shapes[i].rect, b.rect))
                                << b.name << " lies under driving control " << i << " (size "
                                << size << ", scheme " << scheme << ")";
                    }
                }
        }
}

// The sides swap, nothing else: the tool buttons go left, the steering goes right, and the
// left arrow still lies left of the right arrow.
TEST(AppControlsLayout, LeftHandedSwapsTheSidesOfTheControlsAndTheToolButtons) {
    for (int left = 0; left < 2; ++left) {
        sw_test::Harness h;
        h.prefs().set_int(game::keys::opt_left_handed, left);
        h.load("gameplayForklift");
        h.frames(1);
        for (const Placed& b : hud_buttons(h))
            if (b.tool) {
                EXPECT_EQ(b.rect.center().x < 640, left == 1) << b.name;
            }
        app::DrivingControls c;
        c.layout(0, 1280, 720, 1, app::controls_fit(h.prefs()));
        const Rect l = c.shapes()[0].rect, r = c.shapes()[1].rect;  // the left and right arrows
        EXPECT_LT(l.center().x, r.center().x);
        EXPECT_EQ(l.center().x > 640, left == 1);
        c.layout(2, 1280, 720, 1, app::controls_fit(h.prefs()));
        EXPECT_EQ(c.shapes()[0].rect.center().x > 640, left == 1) << "the wheel";
    }
}

}  // namespace
