// The HUD as a player meets it in every mode, on a wide screen and on a phone held sideways:
// every panel (briefing, pause, congratulations, level complete, the ad's wait, the black cut,
// the save notice) over the level's own buttons, with no two buttons or texts on top of each
// other and nothing off the screen; the pause and level-complete panels alike in every mode, so
// that a hand that learnt one finds its way in the others; and the camera showing the machine
// at every level's start, under the briefing and after it, in each of its views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "../support/solutions.h"
#include "app/driving_controls.h"
#include "app/render/overlay_layout.h"
#include "app/render/view_math.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"
#include "props/ArrowMove.h"
#include "state/handoff.h"
#include "state/savenotice.h"

namespace {

using platform::GameObject;
using platform::ObjectRef;
using platform::Rect;
using platform::Vec2;
using platform::Vec3;

struct Screen {
    const char* name;
    int w, h;
    bool phone;  // a touch screen: controls grow to a thumb's size and the driving controls show
};
const Screen kScreens[] = {{"wide", 1280, 720, false}, {"phone", 844, 390, true}};

struct Mode {
    const char* scene;
    int* level;
    const char* instruction;  // the briefing of level N is this name with N after it
    const char* ok;           // its OK button
    const char* pause;
    const char* congrats;
    const char* complete;
    const char* adloading;
    const char* black;  // empty: the mode has no black cut
};
const Mode kModes[] = {
    {"gameplayForklift", &game::handoff::levelnoF, "instructions", "instructionok", "pausepanel",
     "congratspanel", "completepanel", "adloading", "blackpanel"},
    {"gameplayLoader", &game::handoff::levelnoL, "Instructions", "InstructionOK", "PausePanel",
     "CongratsPanel", "CompletePanel", "AdLoading", ""},
    {"gameplayExcvator", &game::handoff::levelnoE, "Instructions", "InstructionOK", "PausePanel",
     "CongratsPanel", "CompletePanel", "AdLoading", "BlackPanel"},
};

bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
bool inside(const Rect& r, float w, float h) {
    constexpr float e = 0.5f;
    return r.min.x >= -e && r.min.y >= -e && r.max.x <= w + e && r.max.y <= h + e;
}
bool is_under(const GameObject* o, const GameObject* top) {
    for (; o; o = o->parent())
        if (o == top) return true;
    return false;
}

// What a player sees as one thing on the screen: a button, a text that is not a button's
// label, a banner or an on-screen driving control.
struct Block {
    std::string name;
    const GameObject* object;  // null for the front end's own overlays
    Rect rect;
};

class Hud {
public:
    Hud(const Mode& m, int level, const Screen& s) : mode_(m), screen_(s) {
        *m.level = level;
        h_.engine().set_screen_size(s.w, s.h);
        h_.engine().input().set_mobile_platform(s.phone);
        if (s.phone) h_.engine().ui().set_touch_sizes({44, 12});
        h_.load(m.scene);
        h_.frames(1);
    }
    sw_test::Harness& h() { return h_; }
    ObjectRef find(const std::string& name) { return h_.find(name); }
    ObjectRef briefing(int level) { return find(mode_.instruction + std::to_string(level)); }
    // The briefing's OK, pressed as a player presses it: it also shows the level's buttons.
    void dismiss_briefing(int level) {
        ASSERT_TRUE(h_.runner().click(mode_.ok));
        h_.frames(3);
        ASSERT_FALSE(briefing(level).active_in_hierarchy());
    }

    std::vector<Block> blocks() {
        std::vector<Block> out;
        platform::UiSystem& ui = h_.engine().ui();
        h_.scene().for_each_object([&](GameObject* o) {
            if (!o->is_ui() || !o->active_in_hierarchy()) return;
            auto* rt = o->find_component<platform::RectTransform>();
            if (!rt) return;
            auto* b = o->find_component<platform::Button>();
            auto* t = o->find_component<platform::Text>();
            if (b && b->enabled())
                out.push_back({o->name(), o, ui.screen_rect(*rt)});
            else if (t && t->enabled() && !label_of_button(o))
                out.push_back({o->name() + " \"" + t->text + "\"", o, ui.screen_rect(*rt)});
        });
        const platform::Ads& ads = h_.engine().ads();
        for (platform::Banner b : {platform::Banner::TopLeft, platform::Banner::TopRight,
                                   platform::Banner::BottomLeftRect})
            if (ads.banner_visible(b))
                out.push_back({std::string("banner ") + platform::banner_name(b), nullptr,
                               app::render::banner_rect(b, static_cast<float>(screen_.w),
                                                        static_cast<float>(screen_.h))});
        return out;
    }

    // Every pair of blocks apart and every block on the screen.
    void expect_clear(const std::vector<Block>& blocks, const std::string& what) {
        SCOPED_TRACE(what);
        for (const Block& b : blocks)
            EXPECT_TRUE(
                inside(b.rect, static_cast<float>(screen_.w), static_cast<float>(screen_.h)))
                << b.name << " reaches off the screen: " << b.rect.min.x << "," << b.rect.min.y
                << " - " << b.rect.max.x << "," << b.rect.max.y;
        for (size_t i = 0; i < blocks.size(); ++i)
            for (size_t j = i + 1; j < blocks.size(); ++j) {
                const Block &a = blocks[i], &b = blocks[j];
                if (a.object && b.object &&
                    (is_under(a.object, b.object) || is_under(b.object, a.object)))
                    continue;
                EXPECT_FALSE(overlaps(a.rect, b.rect)) << a.name << " and " << b.name;
            }
    }

    // The shown boxes of the panel look under a panel.
    std::vector<Rect> boxes(const ObjectRef& panel) {
        std::vector<Rect> out;
        h_.scene().for_each_object([&](GameObject* o) {
            auto* im = o->find_component<platform::Image>();
            auto* rt = o->find_component<platform::RectTransform>();
            if (im && rt && im->style == "panel" && o->active_in_hierarchy() &&
                is_under(o, panel.ptr()))
                out.push_back(h_.engine().ui().screen_rect(*rt));
        });
        return out;
    }

    // The on-screen driving controls of a phone, in both schemes, as blocks.
    std::vector<Block> driving_controls(int scheme) {
        app::DrivingControls c;
        c.layout(scheme, static_cast<float>(screen_.w), static_cast<float>(screen_.h),
                 h_.engine().ui().scale(), app::controls_fit(h_.prefs()), 44);
        std::vector<Block> out;
        for (size_t i = 0; i < c.shapes().size(); ++i)
            out.push_back({"driving control " + std::to_string(i), nullptr, c.shapes()[i].rect});
        return out;
    }

private:
    static bool label_of_button(const GameObject* o) {
        for (const GameObject* p = o; p; p = p->parent())
            if (auto* b = p->find_component<platform::Button>(); b && b->enabled()) return true;
        return false;
    }
    const Mode& mode_;
    const Screen& screen_;
    sw_test::Harness h_;
};

std::string trace_name(const Mode& m, int level, const Screen& s) {
    return std::string(m.scene) + " level " + std::to_string(level) + " on the " + s.name +
           " screen";
}

TEST(Hud, EveryPanelOfEveryModeLeavesEveryButtonAndTextClear) {
    for (const Screen& s : kScreens)
        for (const Mode& m : kModes)
            for (int level = 0; level < 5; ++level) {
                SCOPED_TRACE(trace_name(m, level, s));
                Hud hud(m, level, s);
                const ObjectRef briefing = hud.briefing(level);
                ASSERT_TRUE(briefing.active_in_hierarchy()) << "the briefing shows at the start";
                hud.expect_clear(hud.blocks(), "the briefing");
                hud.dismiss_briefing(level);
                std::vector<Block> play = hud.blocks();
                hud.expect_clear(play, "the level's own buttons");
                if (s.phone)
                    for (int scheme : {0, 2}) {
                        std::vector<Block> with = play;
                        for (const Block& c : hud.driving_controls(scheme)) with.push_back(c);
                        hud.expect_clear(
                            with, "beside the driving controls, scheme " + std::to_string(scheme));
                    }

                // The save notice, with its longest line, over the level.
                ObjectRef notice = hud.find("SaveNoticeText");
                ASSERT_TRUE(notice);
                notice.ptr()->find_component<platform::Text>()->set_text(
                    game::savenotice::kElsewhere);
                notice.show();
                hud.expect_clear(hud.blocks(), "the save notice");
                notice.hide();

                // Each panel over the level, with the banners that show with it at their worst:
                // all three.
                std::vector<const char*> panels = {m.pause, m.congrats, m.complete, m.adloading};
                if (*m.black) panels.push_back(m.black);
                auto& ads = hud.h().engine().ads();
                for (platform::Banner b : {platform::Banner::TopLeft, platform::Banner::TopRight,
                                           platform::Banner::BottomLeftRect})
                    ads.show_banner(b);
                for (const char* name : panels) {
                    ObjectRef p = hud.find(name);
                    ASSERT_TRUE(p) << name;
                    p.show();
                    const std::vector<Block> shown = hud.blocks();
                    hud.expect_clear(shown, name);
                    // Its box hides nothing of the level's buttons and texts: none peeks out
                    // from under its edge.
                    for (const Rect& box : hud.boxes(p))
                        for (const Block& b : shown) {
                            if (!b.object || is_under(b.object, p.ptr())) continue;
                            EXPECT_FALSE(overlaps(box, b.rect))
                                << b.name << " lies under the box of " << name;
                        }
                    p.hide();
                }
            }
}

// The main menu with the save notice up: the band keeps clear of the title and the menu.
TEST(Hud, TheSaveNoticeKeepsClearOfTheMainMenu) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        sw_test::Harness h;
        h.engine().set_screen_size(s.w, s.h);
        h.engine().input().set_mobile_platform(s.phone);
        if (s.phone) h.engine().ui().set_touch_sizes({44, 12});
        h.load("mainmenu");
        h.frames(1);
        ObjectRef notice = h.find("SaveNoticeText");
        ASSERT_TRUE(notice);
        notice.ptr()->find_component<platform::Text>()->set_text(game::savenotice::kBusy);
        notice.show();
        const Rect band =
            h.engine().ui().screen_rect(*notice.ptr()->find_component<platform::RectTransform>());
        int seen = 0;
        h.scene().for_each_object([&](GameObject* o) {
            auto* rt = o->find_component<platform::RectTransform>();
            if (!rt || !o->active_in_hierarchy() || o == notice.ptr()) return;
            if (!o->find_component<platform::Text>() && !o->find_component<platform::Button>())
                return;
            ++seen;
            EXPECT_FALSE(overlaps(band, h.engine().ui().screen_rect(*rt))) << o->name();
        });
        EXPECT_GT(seen, 3);
    }
}

// The buttons of a panel in reading order, top to bottom and left to right, each named by the
// handler its click calls.
std::vector<std::pair<std::string, Rect>> reading_order(Hud& hud, const char* panel) {
    std::vector<std::pair<std::string, Rect>> out;
    const ObjectRef p = hud.find(panel);
    p.show();
    hud.h().scene().for_each_object([&](GameObject* o) {
        auto* b = o->find_component<platform::Button>();
        auto* rt = o->find_component<platform::RectTransform>();
        if (!b || !rt || !o->active_in_hierarchy() || !is_under(o, p.ptr()) || b->click.empty())
            return;
        out.emplace_back(b->click.front().handler, hud.h().engine().ui().screen_rect(*rt));
    });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const Vec2 p = a.second.center(), q = b.second.center();
        if (std::abs(p.y - q.y) > 1) return p.y > q.y;
        return p.x < q.x;
    });
    p.hide();
    return out;
}

// The pause and level-complete panels carry the same buttons in the same places in every
// mode, and the level-complete panel keeps the pause panel's order with Next where Resume is.
TEST(Hud, ThePausePanelAndTheCompletePanelAreTheSameInEveryMode) {
    const std::vector<std::string> pause = {"resume", "replay", "levelss", "home"};
    const std::vector<std::string> complete = {"next", "replay", "levelss", "home", "save"};
    std::vector<std::pair<std::string, Rect>> first_pause, first_complete;
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.scene);
        Hud hud(m, 0, kScreens[0]);
        const auto p = reading_order(hud, m.pause), c = reading_order(hud, m.complete);
        std::vector<std::string> ph, ch;
        for (auto& [handler, r] : p) ph.push_back(handler);
        for (auto& [handler, r] : c) ch.push_back(handler);
        EXPECT_EQ(ph, pause);
        EXPECT_EQ(ch, complete);
        if (first_pause.empty()) {
            first_pause = p, first_complete = c;
            // The buttons that both panels have stand in the same places.
            for (size_t i = 0; i < 4 && i < p.size() && i < c.size(); ++i) {
                EXPECT_EQ(p[i].second.min, c[i].second.min) << ph[i] << " / " << ch[i];
                EXPECT_EQ(p[i].second.max, c[i].second.max) << ph[i] << " / " << ch[i];
            }
            continue;
        }
        for (size_t i = 0; i < p.size() && i < first_pause.size(); ++i) {
            EXPECT_EQ(p[i].second.min, first_pause[i].second.min) << ph[i];
            EXPECT_EQ(p[i].second.max, first_pause[i].second.max) << ph[i];
        }
        for (size_t i = 0; i < c.size() && i < first_complete.size(); ++i) {
            EXPECT_EQ(c[i].second.min, first_complete[i].second.min) << ch[i];
            EXPECT_EQ(c[i].second.max, first_complete[i].second.max) << ch[i];
        }
    }
}

// Every panel's content sits on a box of the panel look: no button or text floats on the dimmed
// level by itself.
TEST(Hud, EveryPanelHoldsItsButtonsAndTextsOnABox) {
    for (const Mode& m : kModes)
        for (int level = 0; level < 5; ++level) {
            SCOPED_TRACE(trace_name(m, level, kScreens[0]));
            Hud hud(m, level, kScreens[0]);
            std::vector<std::string> panels = {m.pause, m.congrats, m.complete,
                                               m.instruction + std::to_string(level)};
            for (const std::string& name : panels) {
                const ObjectRef p = hud.find(name);
                ASSERT_TRUE(p) << name;
                p.show();
                std::vector<Rect> boxes;
                hud.h().scene().for_each_object([&](GameObject* o) {
                    auto* im = o->find_component<platform::Image>();
                    auto* rt = o->find_component<platform::RectTransform>();
                    if (im && rt && im->style == "panel" && is_under(o, p.ptr()))
                        boxes.push_back(hud.h().engine().ui().screen_rect(*rt));
                });
                ASSERT_FALSE(boxes.empty()) << name << " has no box";
                for (const Block& b : hud.blocks()) {
                    if (!b.object || !is_under(b.object, p.ptr())) continue;
                    const bool on_box = std::any_of(boxes.begin(), boxes.end(), [&](const Rect& r) {
                        return b.rect.min.x >= r.min.x && b.rect.max.x <= r.max.x &&
                               b.rect.min.y >= r.min.y && b.rect.max.y <= r.max.y;
                    });
                    EXPECT_TRUE(on_box) << b.name << " of " << name << " lies off its box";
                }
                p.hide();
            }
        }
}

// --- What the camera sees.

// Where a world point lands on the screen, in pixels from the lower left, as the renderer
// projects it; z > 1 or < -1 is outside the view's depth, and behind the eye is w < 0.
struct Projected {
    Vec2 at;
    bool in_front;
};
Projected project(sw_test::Harness& h, Vec3 world, int w, int hgt) {
    const platform::Camera* cam = h.engine().views().camera();
    const auto& t = cam->game_object().transform();
    const glm::mat4 view =
        glm::inverse(glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation()));
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam->fov),
                                                 static_cast<float>(w) / static_cast<float>(hgt),
                                                 cam->near_plane, cam->far_plane);
    const glm::vec4 c = proj * view * glm::vec4(world, 1);
    if (c.w <= 0) return {{0, 0}, false};
    const Vec2 ndc{c.x / c.w, c.y / c.w};
    return {
        {(ndc.x + 1) * 0.5f * static_cast<float>(w), (ndc.y + 1) * 0.5f * static_cast<float>(hgt)},
        true};
}

// The machine the player works: the one driven, or the machine worked in place in a level
// that drives none.
ObjectRef machine(sw_test::Harness& h) {
    if (ObjectRef v = h.engine().vehicles().active_vehicle().object()) return v;
    return h.find_active("excavator");
}
bool follow_camera_draws(sw_test::Harness& h) {
    const platform::Camera* cam = h.engine().views().camera();
    return cam && &cam->game_object() == h.engine().vehicles().active_camera().object().ptr();
}

// The machine in the open part of the screen: on it, and under neither a panel's box nor a
// button; and the camera looking down on it, not up at the sky.
void expect_seen(Hud& hud, const Screen& s, const std::vector<Rect>& covers, const char* what) {
    SCOPED_TRACE(what);
    sw_test::Harness& h = hud.h();
    const ObjectRef vehicle = machine(h);
    ASSERT_TRUE(vehicle) << "no machine to watch";
    const platform::Camera* cam = h.engine().views().camera();
    ASSERT_NE(cam, nullptr);
    const Vec3 ahead = cam->game_object().transform().rotation() * Vec3{0, 0, 1};
    EXPECT_LT(ahead.y, -0.05f) << "the camera looks up at the sky";
    const Projected p = project(h, vehicle.position(), s.w, s.h);
    ASSERT_TRUE(p.in_front) << "the machine is behind the camera";
    const float m = 0.05f * static_cast<float>(s.h);
    EXPECT_TRUE(p.at.x > m && p.at.x < s.w - m && p.at.y > m && p.at.y < s.h - m)
        << "the machine is off the screen at " << p.at.x << "," << p.at.y;
    for (const Rect& r : covers)
        EXPECT_FALSE(r.contains(p.at))
            << "the machine at " << p.at.x << "," << p.at.y << " is under " << r.min.x << ","
            << r.min.y << " - " << r.max.x << "," << r.max.y;
}

TEST(Hud, TheCameraShowsTheMachineAtEveryLevelsStartInEveryView) {
    for (const Screen& s : kScreens)
        for (const Mode& m : kModes)
            for (int level = 0; level < 5; ++level) {
                SCOPED_TRACE(trace_name(m, level, s));
                Hud hud(m, level, s);
                hud.h().frames(5);
                // Under the briefing: clear of its box.
                const ObjectRef briefing = hud.briefing(level);
                const std::vector<Rect> boxes = hud.boxes(briefing);
                ASSERT_FALSE(boxes.empty());
                expect_seen(hud, s, boxes, "under the briefing");
                hud.dismiss_briefing(level);
                // A level worked in place has a camera of its own over the work; the views
                // are the follow camera's.
                const bool follows = follow_camera_draws(hud.h());
                for (int view : {platform::FollowCamera::Follow, platform::FollowCamera::Near,
                                 platform::FollowCamera::High}) {
                    hud.h().engine().vehicles().set_camera_view(view);
                    hud.h().seconds(1.5);
                    std::vector<Rect> buttons;
                    for (const Block& b : hud.blocks())
                        if (b.object && b.object->find_component<platform::Button>())
                            buttons.push_back(b.rect);
                    expect_seen(hud, s, buttons,
                                view == 0   ? "follow"
                                : view == 1 ? "near"
                                            : "high");
                    if (!follows) break;
                }
            }
}

// The guide arrows, played through every level by its solution in each view: none comes up
// against the lens, and none stands between the camera and the machine.
TEST(Hud, TheGuideArrowsNeverStandInFrontOfTheCamera) {
    const char* solutions[] = {"forklift", "loader", "excavator"};
    for (int mi = 0; mi < 3; ++mi)
        for (int level = 0; level < 5; ++level)
            for (int view : {platform::FollowCamera::Follow, platform::FollowCamera::Near}) {
                const Mode& m = kModes[mi];
                SCOPED_TRACE(trace_name(m, level, kScreens[0]) + " view " + std::to_string(view));
                Hud hud(m, level, kScreens[0]);
                sw_test::Harness& h = hud.h();
                h.engine().vehicles().set_camera_view(view);
                std::vector<ObjectRef> arrows;
                h.scene().for_each_object([&](GameObject* o) {
                    if (auto* a = o->find_component<game::ArrowMove>())
                        for (ObjectRef r : {a->Arrowone, a->Arrotwo, a->Arrowthree})
                            if (r)
                                for (const auto& part : r.ptr()->children())
                                    arrows.push_back(part->ref());
                });
                std::string err;
                ASSERT_TRUE(h.runner().load_script(
                    sw_test::solution_with_delay(std::string(solutions[mi]) + "_level" +
                                                 std::to_string(level) + ".txt"),
                    err))
                    << err;
                float nearest = 1e9f;
                int blocked = 0;
                for (int f = 0; f < 60 * 90 && !h.runner().script_done(); ++f) {
                    h.runner().step();
                    if (f % 4 || !follow_camera_draws(h)) continue;
                    const ObjectRef v = machine(h);
                    const Vec3 eye = h.engine().vehicles().active_camera().object().position();
                    const Vec3 at = v.position() + Vec3{0, 1, 0};
                    for (const ObjectRef& a : arrows) {
                        if (!a.active_in_hierarchy()) continue;
                        const auto& t = a.ptr()->transform();
                        const glm::mat4 model = glm::translate(glm::mat4(1), t.position()) *
                                                glm::mat4_cast(t.rotation()) *
                                                glm::scale(glm::mat4(1), t.lossy_scale());
                        nearest = std::min(nearest, glm::length(t.position() - eye));
                        blocked += app::render::segment_hits_unit_box(model, eye, at);
                    }
                }
                EXPECT_GT(nearest, 2.5f) << "an arrow comes up to the lens";
                EXPECT_EQ(blocked, 0) << "an arrow stands between the camera and the machine";
            }
}

// The high view keeps north up the screen whichever way the machine turns: its heading does
// not follow the machine's.
TEST(Hud, TheHighViewKeepsNorthUpWhileTheMachineTurns) {
    Hud hud(kModes[1], 0, kScreens[0]);
    sw_test::Harness& h = hud.h();
    hud.dismiss_briefing(0);
    h.engine().vehicles().set_camera_view(platform::FollowCamera::High);
    ObjectRef vehicle = h.engine().vehicles().active_vehicle().object();
    const ObjectRef cam = h.engine().vehicles().active_camera().object();
    ASSERT_TRUE(vehicle && cam);
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(yaw);
        vehicle.set_rotation(platform::euler(0, yaw, 0));
        h.seconds(1);
        const Vec3 ahead = cam.rotation() * Vec3{0, 0, 1};
        EXPECT_NEAR(std::atan2(ahead.x, ahead.z), 0.0f, 0.02f) << "the view turned with it";
        // North up the screen: a point north of the machine lands above it.
        const Projected at = project(h, vehicle.position(), 1280, 720);
        const Projected north = project(h, vehicle.position() + Vec3{0, 0, 3}, 1280, 720);
        EXPECT_GT(north.at.y, at.at.y + 10);
        EXPECT_NEAR(north.at.x, at.at.x, 2.0f);
    }
}

}  // namespace

// The frame-time readout keeps clear of every banner on wide, square and narrow screens.
TEST(FrameCounter, StaysClearOfTheBanners) {
    for (auto [w, h] :
         {std::pair{1280, 720}, {844, 390}, {2532, 1170}, {1024, 768}, {800, 600}, {720, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Rect c =
            app::render::frame_counter_rect(static_cast<float>(w), static_cast<float>(h));
        EXPECT_TRUE(inside(c, static_cast<float>(w), static_cast<float>(h)));
        EXPECT_GT(c.size().x, 0);
        for (platform::Banner b : {platform::Banner::TopLeft, platform::Banner::TopRight,
                                   platform::Banner::BottomLeftRect})
            EXPECT_FALSE(overlaps(
                c, app::render::banner_rect(b, static_cast<float>(w), static_cast<float>(h))))
                << platform::banner_name(b);
    }
}
