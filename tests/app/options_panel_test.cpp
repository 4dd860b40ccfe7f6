// The controls and camera panel of the main menu, used as a player would, on a store kept in a
// file: every option it sets, and every binding, is still there after a restart.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>

#include "../support/harness.h"
#include "app/bindings.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"
#include "state/keys.h"
#include "state/settings.h"

namespace {

namespace fs = std::filesystem;

class OptionsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sitework-options-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A fresh start of the app on the same progress file.
    std::unique_ptr<sw_test::Harness> start() {
        auto h = std::make_unique<sw_test::Harness>(
            sw_test::default_options(),
            std::make_unique<platform::Prefs>((dir_ / "prefs.json").string(), std::cerr));
        app::load_controls(h->engine());
        return h;
    }
    static std::string text_of(sw_test::Harness& h, const std::string& name) {
        return h.component<platform::Text>(name)->get_text();
    }
    fs::path dir_;
};

// Looking at the panel changes nothing: its sliders reach the store only once moved.
TEST_F(OptionsPanel, OpeningThePanelWritesNothing) {
    auto h = start();
    h->load("mainmenu");
    h->script("0.1 click Settings\n0.2 click MoreOptions\n", 1.0);
    EXPECT_FALSE(h->engine().prefs().has(game::keys::opt_steer_sensitivity));
    EXPECT_FALSE(h->engine().prefs().has(game::keys::opt_wheel_dead_zone));
    h->component<platform::Slider>("SensitivitySlider")->set_value(1.5f);
    h->seconds(0.2);
    EXPECT_TRUE(h->engine().prefs().has(game::keys::opt_steer_sensitivity));
}

// A touch screen has no keys to bind: the list of bindings is left out there, and only there.
TEST_F(OptionsPanel, TheKeyListShowsWithAKeyboardOnly) {
    for (const bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "touch" : "keyboard");
        auto h = start();
        h->engine().input().set_mobile_platform(touch);
        h->load("mainmenu");
        h->script("0.1 click Settings\n0.2 click MoreOptions\n", 1.0);
        ASSERT_TRUE(h->find_active("SwitchHands")) << "the panel is open";
        EXPECT_EQ(static_cast<bool>(h->find_active("Bindforward")), !touch);
        EXPECT_EQ(static_cast<bool>(h->find_active("BindcameraTitle")), !touch);
    }
}

TEST_F(OptionsPanel, EveryOptionAndBindingSurvivesARestart) {
    {
        auto h = start();
        h->load("mainmenu");
        h->script(
            "0.1 click Settings\n"
            "0.2 click MoreOptions\n"
            "0.3 click SizeLarge\n"
            "0.4 click SwitchHands\n"
            "0.5 click CameraHigh\n"
            "0.6 slide SensitivitySlider 1.5\n"
            "0.7 slide DeadZoneSlider 0.2\n"
            "0.8 click Bindliftup\n",
            0.1);
        EXPECT_EQ(text_of(*h, "BindliftupLabel"), "...");
        EXPECT_TRUE(app::capture_input(h->engine(), SDL_SCANCODE_M));
        // A second capture with a key that is now taken is refused, and the panel says why.
        h->script("1.2 click Bindbrake\n", 0.1);
        EXPECT_TRUE(app::capture_input(h->engine(), SDL_SCANCODE_M));
        h->frames(1);
        EXPECT_EQ(text_of(*h, "OptionsMessage"), "M already does Fork / arms / boom up");
        EXPECT_EQ(text_of(*h, "BindbrakeLabel"), "Space / Pad A / Pad LB / Pad RB");
        // Leaving the panel while a capture waits: the next key does nothing there.
        h->script("1.4 click Bindpause\n1.5 click OptionsBack\n", 0.1);
        EXPECT_FALSE(app::capture_input(h->engine(), SDL_SCANCODE_K));
        EXPECT_TRUE(h->engine().controls().holds("pause", SDL_SCANCODE_ESCAPE));
        ASSERT_TRUE(h->prefs().flush());
    }
    auto h = start();
    const game::Settings s = game::Settings::load(h->prefs());
    EXPECT_EQ(s.control_size, 2);
    EXPECT_TRUE(s.left_handed);
    EXPECT_EQ(s.camera, 2);
    EXPECT_NEAR(s.steer_sensitivity, 1.5f, 1e-3);
    EXPECT_NEAR(s.wheel_dead_zone, 0.2f, 1e-3);
    EXPECT_TRUE(h->engine().controls().holds("liftup", SDL_SCANCODE_M));
    EXPECT_FALSE(h->engine().controls().holds("liftup", SDL_SCANCODE_R));
    EXPECT_TRUE(h->engine().controls().holds("brake", SDL_SCANCODE_SPACE));
    // Everything it keeps is under the options' own prefix.
    for (const auto& e : h->prefs().entries()) EXPECT_EQ(e.key.rfind("opt.", 0), 0u) << e.key;

    // The panel shows what was kept, and its defaults button undoes the bindings.
    h->load("mainmenu");
    h->script("0.1 click Settings\n0.2 click MoreOptions\n0.3 click RestoreControls\n", 0.1);
    EXPECT_EQ(text_of(*h, "SizeValue"), "Large");
    EXPECT_EQ(text_of(*h, "HandValue"), "Left-handed");
    EXPECT_EQ(text_of(*h, "CameraValue"), "High view");
    EXPECT_NEAR(h->component<platform::Slider>("SensitivitySlider")->get_value(), 1.5f, 1e-3);
    EXPECT_TRUE(h->engine().controls().holds("liftup", SDL_SCANCODE_R));
    EXPECT_TRUE(h->prefs().get_int("opt.bind.liftup.count") > 0) << "the default is stored";
}

// The level starts in the chosen view, and the HUD's camera button steps through the three and
// keeps the choice.
TEST_F(OptionsPanel, TheCameraButtonStepsThroughTheViewsAndKeepsTheChoice) {
    auto h = start();
    h->prefs().set_int(game::keys::opt_camera, 1);
    h->load("gameplayForklift");
    h->frames(1);
    EXPECT_EQ(h->engine().vehicles().camera_view(), 1);
    EXPECT_EQ(text_of(*h, "CameraViewLabel"), "Near follow");
    h->script("0.5 click instructionok\n0.6 click CameraView\n", 0.1);
    EXPECT_EQ(h->engine().vehicles().camera_view(), 2);
    h->script("0.8 click CameraView\n", 0.1);
    EXPECT_EQ(h->engine().vehicles().camera_view(), 0);
    EXPECT_EQ(h->prefs().get_int(game::keys::opt_camera), 0);
    EXPECT_EQ(text_of(*h, "CameraViewLabel"), "Follow");
}

// Values out of range in the store (an edited file) play as the defaults.
TEST(Settings, OutOfRangeValuesReadAsDefaults) {
    platform::Prefs p;
    p.set_int(game::keys::opt_control_size, 7);
    p.set_int(game::keys::opt_left_handed, 2);
    p.set_float(game::keys::opt_steer_sensitivity, 40);
    p.set_float(game::keys::opt_wheel_dead_zone, -1);
    p.set_int(game::keys::opt_camera, -3);
    const game::Settings s = game::Settings::load(p);
    const game::Settings d;
    EXPECT_EQ(s.control_size, d.control_size);
    EXPECT_EQ(s.left_handed, d.left_handed);
    EXPECT_EQ(s.steer_sensitivity, d.steer_sensitivity);
    EXPECT_EQ(s.wheel_dead_zone, d.wheel_dead_zone);
    EXPECT_EQ(s.camera, d.camera);
}

}  // namespace
