// Buttons are how the player plays: a press goes to the control under the finger unless
// something shown covers it, every finger holds its own button, and a release goes back to the
// button that was pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../engine_fixture.h"
#include "platform/ui/ui.h"

namespace platform_test {
namespace {

using namespace platform;
using Lines = std::vector<std::string>;

constexpr const char* kScene = R"({"objects": [
  {"name": "ctl", "id": "ctl", "components": [{"type": "Probe"}]},
  {"name": "Canvas", "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]}, "children": [
    {"name": "backdrop", "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
     "components": [{"type": "Image"}]},
    {"name": "go", "id": "go", "rect": {"position": [-300, 0], "size": [200, 100]}, "components": [
      {"type": "Image"},
      {"type": "Button",
       "press": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 1}],
       "release": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 2}],
       "click": [{"call": "ctl", "component": "Probe", "handler": "say", "arg": "click"}]}],
     "children": [
       {"name": "label", "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [40, 0]},
        "components": [{"type": "Text", "text": "GO"}]},
       {"name": "icon", "rect": {"position": [60, 0], "size": [30, 30]}, "components": [{"type": "Image"}]}]},
    {"name": "other", "rect": {"position": [300, 0], "size": [200, 100]}, "components": [
      {"type": "Image"},
      {"type": "Button",
       "press": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 10}],
       "release": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 20}],
       "click": [{"show": "panel"}, {"hide": "go"}]}]},
    {"name": "top", "rect": {"position": [380, 0], "size": [100, 100]}, "components": [
      {"type": "Image"},
      {"type": "Button", "press": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 30}]}]},
    {"name": "locked", "rect": {"position": [0, 200], "size": [200, 100]}, "components": [
      {"type": "Image"},
      {"type": "Button", "interactable": false,
       "press": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 99}]}]},
    {"name": "slider", "rect": {"position": [0, -200], "size": [400, 40]}, "components": [
      {"type": "Image"},
      {"type": "Slider", "min": 0, "max": 10, "value": 5,
       "press": [{"call": "ctl", "component": "Probe", "handler": "num", "arg": 7}]}]},
    {"name": "panel", "id": "panel", "active": false, "rect": {},
     "components": [{"type": "Probe"}]},
    {"name": "overlay", "active": false,
     "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
     "components": [{"type": "Image", "color": [0, 0, 0, 128]}]}]}
]})";

class UiRouting : public EngineTest {
public:
    UiRouting() {
        load(kScene);
        frames(1);
        // Pointer input goes in during the pointer phase of the next frame.
        engine().on_pointer_phase = [this] {
            for (auto& f : feed_) f(engine().input());
            feed_.clear();
        };
        journal().clear();
        engine().trace().clear();
    }
    // A finger goes down / moves / comes up at a canvas point in the next frame.
    void down(int finger, Vec2 canvas) {
        at(canvas, [=](Input& in, Vec2 p) { in.pointer_down(finger, p); });
    }
    void move(int finger, Vec2 canvas) {
        at(canvas, [=](Input& in, Vec2 p) { in.pointer_move(finger, p); });
    }
    void up(int finger, Vec2 canvas) {
        at(canvas, [=](Input& in, Vec2 p) { in.pointer_up(finger, p); });
    }
    // The handlers the controls called since the last look.
    Lines calls() {
        Lines out;
        for (auto& e : journal())
            if (e.starts_with("ctl.num(") || e.starts_with("ctl.say(")) out.push_back(e);
        journal().clear();
        return out;
    }

private:
    void at(Vec2 canvas, std::function<void(Input&, Vec2)> f) {
        const Vec2 screen = engine().ui().to_screen(canvas);
        feed_.push_back([f, screen](Input& in) { f(in, screen); });
        frames(1);
    }
    std::vector<std::function<void(Input&)>> feed_;
};

constexpr Vec2 kGo{340, 360}, kOther{940, 360}, kSlider{640, 160};

TEST_F(UiRouting, APressGoesToTheNearestControlAtOrAboveTheTopmostTarget) {
    const struct {
        const char* what;
        Vec2 at;
        bool overlay;
        Lines want;
    } cases[] = {
        {"button", kGo, false, {"ctl.num(1)"}},
        {"label over the button", {250, 330}, false, {"ctl.num(1)"}},
        {"image inside the button", {400, 360}, false, {"ctl.num(1)"}},
        {"label outside the button", {230, 360}, false, {}},
        {"other button", kOther, false, {"ctl.num(10)"}},
        {"later sibling on top", {1000, 360}, false, {"ctl.num(30)"}},
        {"button that is not interactable", {640, 560}, false, {}},
        {"bare image", {100, 100}, false, {}},
        {"under a shown overlay", kGo, true, {}},
        {"slider under a shown overlay", kSlider, true, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        find("overlay").set_active(c.overlay);
        calls();
        down(1, c.at);
        EXPECT_EQ(calls(), c.want);
        up(1, c.at);
        calls();
    }
}

TEST_F(UiRouting, PressReleaseAndClickRunTheirBindingsInOrder) {
    down(1, kGo);
    up(1, kGo);
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)", "ctl.say(click)"}));

    // Let go somewhere else: the release still goes to the button, but it is no click.
    down(1, kGo);
    up(1, {100, 100});
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)"}));

    // Show and hide bindings, traced as the game changes what is shown.
    down(1, kOther);
    up(1, kOther);
    EXPECT_EQ(calls(), (Lines{"ctl.num(10)", "ctl.num(20)"}));
    EXPECT_TRUE(find("panel").active_self());
    EXPECT_FALSE(find("go").active_self());
    EXPECT_EQ(trace_events(),
              (Lines{"call Probe.num(1)", "call Probe.num(2)", "call Probe.say(click)",
                     "call Probe.num(1)", "call Probe.num(2)", "call Probe.num(10)",
                     "call Probe.num(20)", "shown panel", "hidden go"}));
}

TEST_F(UiRouting, EachFingerHoldsItsOwnButton) {
    Button& go = comp<Button>("go");
    Button& other = comp<Button>("other");
    down(1, kGo);
    down(2, kOther);
    EXPECT_TRUE(go.held());
    EXPECT_TRUE(other.held());
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(10)"}));

    up(2, {100, 100});  // off the button: no click, which would hide go
    EXPECT_EQ(calls(), (Lines{"ctl.num(20)"}));
    EXPECT_TRUE(go.held());
    EXPECT_FALSE(other.held());

    // A second finger on a held button holds it too; it stays held until both let go.
    down(3, kGo);
    up(1, kGo);
    EXPECT_TRUE(go.held());
    up(3, kGo);
    EXPECT_FALSE(go.held());
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)", "ctl.say(click)", "ctl.num(2)",
                              "ctl.say(click)"}));
}

TEST_F(UiRouting, AReleaseGoesToThePressedButtonOnlyIfItIsStillShown) {
    // Released over another button: the pressed one gets it, the other nothing.
    down(1, kGo);
    up(1, kOther);
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)"}));

    // Hidden while held: no release and no click, now or when shown again.
    down(1, kGo);
    find("go").hide();
    up(1, kGo);
    find("go").show();
    frames(2);
    EXPECT_EQ(calls(), Lines{"ctl.num(1)"});
    EXPECT_FALSE(comp<Button>("go").held());

    // Covered while held: the release still reaches it, but a covered button is not clicked.
    down(1, kGo);
    find("overlay").show();
    up(1, kGo);
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)"}));
}

TEST_F(UiRouting, ASliderFollowsItsFingerWithinItsRange) {
    Slider& s = comp<Slider>("slider");
    down(1, {540, 160});  // a quarter of the way along
    EXPECT_EQ(calls(), Lines{"ctl.num(7)"});
    EXPECT_NEAR(s.get_value(), 2.5f, 1e-4f);
    const struct {
        float x;
        float value;
    } drags[] = {{740, 7.5f}, {840, 10}, {2000, 10}, {0, 0}, {640, 5}};
    for (auto& d : drags) {
        move(1, {d.x, 300});  // off the slider vertically, still dragging it
        EXPECT_NEAR(s.get_value(), d.value, 1e-4f) << d.x;
    }
    up(1, {640, 160});
    move(1, {740, 160});  // no finger down: nothing moves
    EXPECT_NEAR(s.get_value(), 5, 1e-4f);
    EXPECT_EQ(calls(), Lines{});
}

TEST_F(UiRouting, EveryComponentSeesEachPointerEvent) {
    down(4, {100, 100});
    move(4, {120, 100});
    up(4, {120, 100});
    EXPECT_EQ(journal_of("ctl.gui"),
              (Lines{"ctl.gui press 4", "ctl.gui drag 4", "ctl.gui release 4"}));
}

// A component shown by a binding starts before it sees any pointer event; the release that
// showed it is not among them.
TEST_F(UiRouting, AComponentShownByAPressStartsBeforeItsFirstPointerEvent) {
    down(1, kOther);
    up(1, kOther);
    down(2, {100, 100});
    EXPECT_EQ(journal_of("panel."), (Lines{"panel.enable", "panel.start", "panel.gui press 2",
                                           "panel.update", "panel.late"}));
}

TEST_F(UiRouting, TheCanvasScalesWithTheScreenAndItsEdgesAreTheScreens) {
    // Wider than 16:9 the height sets the scale; narrower, the width does, so that elements
    // never crowd closer together than at 16:9.
    const struct {
        int w, h;
        float scale;
    } screens[] = {
        {1280, 720, 1}, {2560, 1440, 2}, {1920, 720, 1}, {960, 720, 0.75f}, {800, 600, 0.625f}};
    for (auto [w, h, scale] : screens) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        engine().set_screen_size(w, h);
        EXPECT_FLOAT_EQ(engine().ui().scale(), scale);
        const Rect r = engine().ui().screen_rect(comp<RectTransform>("go"));
        EXPECT_NEAR(r.size().y, 100.0f * scale, 1e-3f);
        // Anchored at the middle, it stays there.
        EXPECT_NEAR((r.min.x + r.max.x) / 2 - w / 2.0f, -300.0f * scale, 1e-3f);
        // Stretched over the canvas, it covers the whole screen, whatever its shape.
        const Rect all = engine().ui().screen_rect(comp<RectTransform>("backdrop"));
        EXPECT_NEAR(all.min.x, 0, 1e-3f);
        EXPECT_NEAR(all.min.y, 0, 1e-3f);
        EXPECT_NEAR(all.max.x, static_cast<float>(w), 1e-2f);
        EXPECT_NEAR(all.max.y, static_cast<float>(h), 1e-2f);
        const Vec2 go = engine().ui().to_canvas(r.center());
        down(1, go);
        up(1, go);
        EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)", "ctl.say(click)"}));
    }
}

// On a touch screen a control is never smaller than a thumb: a button grows about its centre,
// with what it holds, and a slider takes presses over the grown rectangle but keeps its look.
TEST_F(UiRouting, ATouchScreensFloorGrowsControlsWhereAPressReachesThem) {
    const Vec2 above_go = kGo + Vec2{0, 60}, above_slider = kSlider + Vec2{-100, 60};
    down(1, above_go);
    up(1, above_go);
    down(2, above_slider);
    up(2, above_slider);
    EXPECT_EQ(calls(), Lines{}) << "without a floor these miss";

    engine().set_screen_size(2560, 1440);  // two pixels a canvas unit
    engine().ui().set_touch_sizes({300, 0});
    const Rect go = engine().ui().screen_rect(comp<RectTransform>("go"));
    EXPECT_NEAR(go.size().x, 400, 1e-3f) << "wide enough already";
    EXPECT_NEAR(go.size().y, 300, 1e-3f);
    EXPECT_NEAR(go.center().y, 720, 1e-3f) << "grown about its centre";
    const Rect label = engine().ui().screen_rect(comp<RectTransform>("label"));
    EXPECT_NEAR(label.size().y, 300, 1e-3f) << "what the button holds grows with it";
    const Rect slider = engine().ui().screen_rect(comp<RectTransform>("slider"));
    EXPECT_NEAR(slider.size().y, 80, 1e-3f) << "a slider looks as it did";
    EXPECT_NEAR(engine().ui().touch_rect(comp<RectTransform>("slider")).size().y, 150, 1e-3f);

    down(1, above_go);
    up(1, above_go);
    down(2, above_slider);
    up(2, above_slider);
    EXPECT_EQ(calls(), (Lines{"ctl.num(1)", "ctl.num(2)", "ctl.say(click)", "ctl.num(7)"}));
    EXPECT_NEAR(comp<Slider>("slider").get_value(), 2.5f, 1e-4f);
}

TEST_F(UiRouting, OnlyChangesByCodeOrBindingsOfUiObjectsAreTraced) {
    // The scene's own hidden objects were not traced when it loaded.
    load_scene("test");
    frames(1);
    Lines t = trace_events();
    EXPECT_EQ(
        std::count_if(t.begin(), t.end(),
                      [](auto& l) { return l.starts_with("shown") || l.starts_with("hidden"); }),
        0);
    engine().trace().clear();
    find("ctl").hide();  // not a UI object
    find("overlay").show();
    find("overlay").show();  // no change, no line
    find("label").hide();
    find("go").hide();
    find("label").show();  // its own flag changes even though go is hidden
    EXPECT_EQ(trace_events(), (Lines{"shown overlay", "hidden label", "hidden go", "shown label"}));
}

TEST(UiRect, RectanglesFollowAnchorsPivotPositionAndSize) {
    const struct {
        Vec2 amin, amax, pivot, pos, size;
        Vec2 want_min, want_max;
    } cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {590, 310}, {690, 410}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1280, 720}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {1270, 710}},
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660}, {1270, 710}},
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 640}, {1280, 720}},
    };
    for (auto& c : cases) {
        auto parent = std::make_unique<GameObject>("parent", nullptr);
        GameObject* child = parent->add_child(std::make_unique<GameObject>("child", nullptr));
        auto* prt =
            static_cast<RectTransform*>(parent->add_component(std::make_unique<RectTransform>()));
        prt->anchor_min = c.amin;
        prt->anchor_max = c.amax;
        prt->pivot = c.pivot;
        prt->position = c.pos;
        prt->size = c.size;
        Rect r = prt->canvas_rect();
        EXPECT_EQ(r.min, c.want_min);
        EXPECT_EQ(r.max, c.want_max);
        // A child stretched over its parent takes the parent's rectangle.
        auto* crt =
            static_cast<RectTransform*>(child->add_component(std::make_unique<RectTransform>()));
        crt->anchor_min = {0, 0};
        crt->anchor_max = {1, 1};
        crt->size = {0, 0};
        r = crt->canvas_rect();
        EXPECT_EQ(r.min, c.want_min);
        EXPECT_EQ(r.max, c.want_max);
    }
}

}  // namespace
}  // namespace platform_test
