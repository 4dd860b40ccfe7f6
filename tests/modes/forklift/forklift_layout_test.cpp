// The forklift scene's buttons as a player sees them on a phone: the HUD's held buttons must
// not sit under the on-screen driving controls, and the pause and level-complete panels'
// buttons must not sit under the banners those screens show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/harness.h"
#include "platform/ui/ui.h"

namespace game {
namespace {

using platform::GameObject;
using platform::Rect;

constexpr float W = 1280, H = 720;

struct Area {
    const char* what;
    Rect rect;
};

// Canvas units, y up from the bottom edge.
const std::vector<Area> kDrivingControls = {
    {"left arrows", {{24, 24}, {288, 144}}},
    {"right arrows", {{W - 144, 24}, {W - 24, 288}}},
    {"steering wheel", {{24, 24}, {264, 264}}},
    {"pedals", {{W - 248, 24}, {W - 24, 204}}},
};
const std::vector<Area> kBanners = {
    {"top-left banner", {{0, H - 50}, {320, H}}},
    {"top-right banner", {{W - 320, H - 50}, {W, H}}},
    {"bottom-left rectangle banner", {{0, 0}, {300, 250}}},
};

bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool under(const GameObject* o, const std::string& ancestor) {
    for (const GameObject* p = o->parent(); p; p = p->parent())
        if (p->name() == ancestor) return true;
    return false;
}

TEST(ForkliftLayout, ButtonsStayClearOfTheDrivingControlsAndTheBanners) {
    sw_test::Harness h;
    h.load("gameplayForklift");
    int hud = 0, panels = 0;
    h.scene().for_each_object([&](GameObject* o) {
        if (!o->find_component<platform::Button>()) return;
        const Rect r = o->find_component<platform::RectTransform>()->canvas_rect();
        const bool on_hud = under(o, "HUD");
        const bool on_panel = under(o, "pausepanel") || under(o, "completepanel");
        if (!on_hud && !on_panel) return;  // the instruction panels cover the whole screen
        ++(on_hud ? hud : panels);
        for (const Area& a : on_hud ? kDrivingControls : kBanners) {
            EXPECT_FALSE(overlaps(r, a.rect)) << o->name() << " lies under the " << a.what;
        }
    });
    EXPECT_EQ(hud, 4) << "pause, the camera and the two fork buttons";
    EXPECT_EQ(panels, 9) << "four buttons on each panel, and Save replay";
}

}  // namespace
}  // namespace game
