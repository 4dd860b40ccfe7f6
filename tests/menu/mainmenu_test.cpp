/*
 * Loads the main menu scene in a Harness and checks what its creation does, where its buttons lead
 * and how a level press reaches a garage. A test first sets the inputs it needs, stored keys
 * through prefs and panel requests through the flags in game::handoff, then loads the scene and
 * steps a frame so that creation acts on them. Presses come from timed script lines or from direct
 * calls on the mainmenu component. Results are read from object visibility, the trace, the
 * recorded ad calls and the level numbers in game::handoff, which are globals and so carry over
 * from one scene load to the next.
 */
#include "menu/mainmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"

namespace {

// The order here is the order shown_panels reports in, so expected lists must follow it. ModePanel
// comes before LevelPanelF in them even though creation opens LevelPanelF first.
const std::vector<std::string> kPanels = {"MenuPanel", "ModePanel", "LevelPanelF", "LevelPanelL",
                                          "LevelPanelE"};

std::vector<std::string> shown_panels(sw_test::Harness& h) {
    std::vector<std::string> out;
    for (auto& p : kPanels)
        if (h.find(p).active_self()) out.push_back(p);
    return out;
}

TEST(MenuMainMenu, CreationUnfreezesTimeShowsTheTopBannersAndTheFirstPanel) {
    sw_test::Harness h;
    // Starting from 0 means that the 1 read below can only have been set by the load or the menu's
    // first frame.
    h.engine().time().set_time_scale(0);
    h.load("mainmenu");
    h.frames(1);
    EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
    EXPECT_EQ(h.ad_calls(),
              (std::vector<std::string>{"show-banner top-right", "show-banner top-left"}));
    EXPECT_EQ(shown_panels(h), std::vector<std::string>{"MenuPanel"});
}

TEST(MenuMainMenu, WithoutAnAdServiceNoBannerIsAskedFor) {
    auto o = sw_test::default_options();
    o.banners = o.interstitials = false;
    sw_test::Harness h(o);
    h.load("mainmenu");
    h.frames(1);
    EXPECT_TRUE(h.ad_calls().empty());
    EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
}

// The creation steps as the trace records them: the asked panels, then the banners, then the
// overlays of the mode and then of each mode's levels.
TEST(MenuMainMenu, CreationOpensPanelsThenShowsBannersThenTakesOverlaysOff) {
    sw_test::Harness h;
    // Two requests at once, one for a level panel and one for the mode panel, so that the order of
    // the two openings shows in the trace.
    game::handoff::levelpanelF = true;
    game::handoff::modepanelL = true;
    h.prefs().set_int("loadermode", 1);
    for (const char* k : {"lock1F", "lock1L", "lock1E"}) h.prefs().set_int(k, 1);
    h.load("mainmenu");
    // Cleared between the load and the first frame. The creation steps run in that frame, so
    // whatever the load itself traced stays out of the comparison.
    h.engine().trace().clear();
    h.frames(1);

    std::vector<std::string> steps;
    for (const std::string& l : h.trace()) {
        // Drops the first word of the trace line, which leaves for example "hidden MenuPanel". A
        // line with no space is kept whole, because npos + 1 wraps to 0.
        const std::string what = l.substr(l.find(' ') + 1);
        // rfind with position 0 can match only at the very start, so this is a prefix test. A line
        // that merely contains "shown " further on is not taken.
        if (what.rfind("ad ", 0) == 0 || what.rfind("shown ", 0) == 0 ||
            what.rfind("hidden ", 0) == 0)
            steps.push_back(what);
    }
    // MenuPanel is hidden once although two panels were asked for. The overlays follow the key
    // values set above: loadermode gives LoaderLock, then lock1F, lock1L and lock1E give LockF1,
    // LockL1 and LockE1.
    EXPECT_EQ(steps, (std::vector<std::string>{"hidden MenuPanel", "shown LevelPanelF",
                                               "shown ModePanel", "ad show-banner top-right",
                                               "ad show-banner top-left", "hidden LoaderLock",
                                               "hidden LockF1", "hidden LockL1", "hidden LockE1"}));
}

// Every button of the menu clicks on the scene's sound source, which the sound volume drives.
TEST(MenuMainMenu, EveryButtonClicksAtTheStoredSoundVolume) {
    sw_test::Harness h;
    // The two keys hold different values so that the result tells them apart: the clicks below
    // must play at the 0.4 of Sound, not at the 1.0 of Sound00.
    h.prefs().set_float("Sound", 0.4f);
    h.prefs().set_float("Sound00", 1.0f);
    h.load("mainmenu");
    h.frames(1);
    // The total guards the loop, which would pass without checking anything if it met no button.
    // Adding or removing a button in the scene means changing the expected sum.
    int buttons = 0;
    h.scene().for_each_object([&](platform::GameObject* o) {
        auto* b = o->find_component<platform::Button>();
        if (!b) return;
        ++buttons;
        // A press may hold several bindings; one that calls "play" on SoundSource is enough.
        const bool clicks = std::any_of(b->press.begin(), b->press.end(), [](auto& p) {
            return p.kind == platform::Binding::Kind::Call && p.handler == "play" &&
                   p.target.name() == "SoundSource";
        });
        EXPECT_TRUE(clicks) << o->name() << " makes no click";
    });
    // 31, the controls and camera panel's 31, a Watch on each of the 15 level tiles and the
    // ghost's switch
    EXPECT_EQ(buttons, 78);

    // Forgets earlier plays, so the two presses of the script must leave exactly two entries. The
    // script's last argument keeps the scene running 0.1 s past its last line.
    h.engine().audio().clear();
    h.script("0.1 click Play\n0.2 click Forklift\n", 0.1);
    std::vector<float> clicks;
    for (auto& p : h.engine().audio().plays())
        if (p.source == "SoundSource" && p.clip == "click") clicks.push_back(p.volume);
    EXPECT_EQ(clicks, (std::vector<float>{0.4f, 0.4f}));
}

// One set of requests and the panels it must open. The flags are pointers so that the test can
// raise the globals after its Harness exists, and the name becomes part of the test's name, which
// googletest limits to letters, digits and underscores.
struct ReturnCase {
    const char* name;
    std::vector<bool*> flags;
    std::vector<std::string> panels;
};

class MenuMainMenuReturn : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(MenuMainMenuReturn, FlagsOpenTheAskedPanelsOnce) {
    sw_test::Harness h;
    for (bool* f : GetParam().flags) *f = true;
    h.load("mainmenu");
    h.frames(1);
    EXPECT_EQ(shown_panels(h), GetParam().panels);
    // One creation must lower all six flags, whichever of them were raised.
    EXPECT_FALSE(game::handoff::levelpanelF || game::handoff::modepanelF ||
                 game::handoff::levelpanelL || game::handoff::modepanelL ||
                 game::handoff::levelpanelE || game::handoff::modepanelE);

    // The request is used up: the next visit opens on the first panel.
    h.load("mainmenu");
    h.frames(1);
    EXPECT_EQ(shown_panels(h), std::vector<std::string>{"MenuPanel"});
}

namespace handoff = game::handoff;

// The three mode flags share one ModePanel, so AllSix opens four panels, not six. MenuPanel is
// missing from every expected list because any request replaces it. The empty first argument
// leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(
    , MenuMainMenuReturn,
    ::testing::Values(ReturnCase{"LevelsF", {&handoff::levelpanelF}, {"LevelPanelF"}},
                      ReturnCase{"LevelsL", {&handoff::levelpanelL}, {"LevelPanelL"}},
                      ReturnCase{"LevelsE", {&handoff::levelpanelE}, {"LevelPanelE"}},
                      ReturnCase{"ModesF", {&handoff::modepanelF}, {"ModePanel"}},
                      ReturnCase{"ModesL", {&handoff::modepanelL}, {"ModePanel"}},
                      ReturnCase{"ModesE", {&handoff::modepanelE}, {"ModePanel"}},
                      ReturnCase{"LevelsFAndModesE",
                                 {&handoff::levelpanelF, &handoff::modepanelE},
                                 {"ModePanel", "LevelPanelF"}},
                      ReturnCase{
                          "AllSix",
                          {&handoff::levelpanelF, &handoff::modepanelF, &handoff::levelpanelL,
                           &handoff::modepanelL, &handoff::levelpanelE, &handoff::modepanelE},
                          {"ModePanel", "LevelPanelF", "LevelPanelL", "LevelPanelE"}}),
    [](const ::testing::TestParamInfo<ReturnCase>& i) { return std::string(i.param.name); });

// Tries 1, 2, -1, a float and keys that were never set. Of the twelve level overlays only LockF1,
// LockF4, LockL3 and LockE4 may go; the other eight stay.
TEST(MenuMainMenu, OnlyKeysHoldingExactlyOneTakeOverlaysOff) {
    sw_test::Harness h;
    h.prefs().set_int("loadermode", 1);
    // The stored key is spelled this way while its overlay is called ExcavatorLock. The spelling
    // must match the one the menu reads, or the key has no effect.
    h.prefs().set_int("excvatormode", 2);
    h.prefs().set_int("lock1F", 1);
    h.prefs().set_int("lock2F", 2);
    h.prefs().set_int("lock4F", 1);
    h.prefs().set_int("lock3L", 1);
    h.prefs().set_int("lock1E", -1);
    h.prefs().set_int("lock4E", 1);
    h.prefs().set_float("lock2E", 1.0f);  // the wrong type reads 0
    h.load("mainmenu");
    h.frames(1);

    EXPECT_FALSE(h.find("LoaderLock").active_self());
    EXPECT_TRUE(h.find("ExcavatorLock").active_self());
    for (char m : std::string("FLE"))
        for (int k = 1; k <= 4; ++k) {
            // The key puts the number before the letter and the overlay puts it after: lock3L
            // belongs to LockL3.
            const std::string key = "lock" + std::to_string(k) + m;
            const std::string overlay = std::string("Lock") + m + std::to_string(k);
            const bool open = h.prefs().get_int(key) == 1;
            EXPECT_EQ(h.find(overlay).active_self(), !open) << overlay;
        }
}

// The path to one machine's level 3: the two buttons to press, the trace line that the press must
// leave, the scene it must lead to and the global that must receive the level number.
struct LevelCase {
    const char* mode_button;
    const char* level_button;
    const char* call;
    const char* garage;
    int* levelno;
};

class MenuMainMenuLevel : public ::testing::TestWithParam<LevelCase> {};

// Steps until the condition holds (at most 2 s) and gives the time it first held.
template <class F>
double time_when(sw_test::Harness& h, F f) {
    // The limit counts from the moment of the call, and time moves a frame at a time, so the
    // result is exact only to one frame. A condition that already holds returns the current time
    // without stepping.
    const double end = h.now() + 2;
    while (!f() && h.now() < end) h.frames(1);
    // The condition is evaluated again here, so it must have no side effects and must stay true
    // once it holds. No real time is negative, so -1 can only mean that it never held.
    return f() ? h.now() : -1;
}

TEST_P(MenuMainMenuLevel, ButtonShowsAnInterstitialAfterATenthAndTheGarageAfterSixTenths) {
    const LevelCase& c = GetParam();
    sw_test::Harness h;
    h.prefs().set_int("loadermode", 1);
    h.prefs().set_int("excvatormode", 1);
    // Opens the level 3 tiles; a tile still under its overlay would not take the click.
    for (char m : std::string("FLE")) h.prefs().set_int(std::string("lock3") + m, 1);
    h.load("mainmenu");
    h.script("0.10 click Play\n0.20 click " + std::string(c.mode_button) + "\n0.30 click " +
             c.level_button + "\n");
    // The script ends on the level click, a tenth before the interstitial, so clearing here
    // removes the two creation banners and still catches the advert.
    h.engine().ads().clear_calls();
    const double pressed = time_when(h, [&] { return h.traced(c.call); });
    ASSERT_GE(pressed, 0) << c.call;
    EXPECT_EQ(*c.levelno, 3);
    EXPECT_TRUE(h.find("LoadingPicture").active_self());

    // The advert must be waited for first, because each wait moves the clock on. With a press at
    // 0.30 s it is due near 0.40 s and the garage near 0.90 s.
    const double ad = time_when(h, [&] { return !h.ad_calls().empty(); });
    const double garage = time_when(h, [&] { return h.scene_name() == c.garage; });
    EXPECT_NEAR(ad - pressed, 0.1, 0.02);
    EXPECT_NEAR(garage - pressed, 0.6, 0.04);
    EXPECT_EQ(h.ad_calls(), std::vector<std::string>{"interstitial"});
}

INSTANTIATE_TEST_SUITE_P(
    , MenuMainMenuLevel,
    ::testing::Values(LevelCase{"Forklift", "LevelF3", "call mainmenu.levelsF(3)", "GarageForklift",
                                &game::handoff::levelnoF},
                      LevelCase{"Loader", "LevelL3", "call mainmenu.levelsL(3)", "GarageLoader",
                                &game::handoff::levelnoL},
                      LevelCase{"Excavator", "LevelE3", "call mainmenu.levelsE(3)",
                                "GarageExcvator", &game::handoff::levelnoE}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.mode_button); });

TEST(MenuMainMenu, ASecondLevelPressBeforeTheGarageLoadsIsTheOneThatCounts) {
    sw_test::Harness h;
    h.load("mainmenu");
    h.frames(1);
    auto* menu = h.component<game::mainmenu>("MainMenu");
    ASSERT_NE(menu, nullptr);
    // With this press at time 0, the second comes at 0.3 s and the checks at 0.7 s. By then the
    // first press has loaded the garage at 0.6 s, while the second would not be due until 0.9 s.
    // The level number is already 4, since the later press overwrote it.
    menu->levelsF(1);
    h.seconds(0.3);
    menu->levelsF(4);
    h.seconds(0.4);  // the first sequence loads the garage at 0.6 s
    EXPECT_EQ(h.scene_name(), "GarageForklift");
    EXPECT_EQ(game::handoff::levelnoF, 4);
    // The menu's two banners, then one interstitial per press; the garage adds its own later.
    ASSERT_GE(h.ad_calls().size(), 4u);
    EXPECT_EQ(std::vector<std::string>(h.ad_calls().begin(), h.ad_calls().begin() + 4),
              (std::vector<std::string>{"show-banner top-right", "show-banner top-left",
                                        "interstitial", "interstitial"}));
}

TEST(MenuMainMenu, WithoutAnAdServiceALevelStillLeadsToTheGarage) {
    auto o = sw_test::default_options();
    o.banners = o.interstitials = false;
    sw_test::Harness h(o);
    h.load("mainmenu");
    h.frames(1);
    h.component<game::mainmenu>("MainMenu")->levelsF(0);
    // The checks at 0.55 s and 0.65 s close in on the same 0.6 s delay as with adverts, so a
    // missing ad service must neither shorten nor block the way to the garage.
    h.seconds(0.55);
    EXPECT_EQ(h.scene_name(), "mainmenu");
    h.seconds(0.1);
    EXPECT_EQ(h.scene_name(), "GarageForklift");
    EXPECT_TRUE(h.ad_calls().empty());
}

TEST(MenuMainMenu, ExitConfirmationShowsAndHidesTheRectangleBannerAndYesQuits) {
    sw_test::Harness h;
    h.load("mainmenu");
    auto& ads = h.engine().ads();
    h.script(
        "0.1 click Exit\n"
        "0.2 expect-shown ExitPanel\n"
        "0.2 click No\n"
        "0.3 expect-hidden ExitPanel\n"
        "0.3 expect-shown MenuPanel\n");
    // Read after No, so it shows that closing the panel took the banner down.
    EXPECT_FALSE(ads.banner_visible(platform::Banner::BottomLeftRect));
    EXPECT_FALSE(h.engine().app().quit_requested());

    h.script("0.4 click Exit\n0.5 click Yes\n", 0.1);
    EXPECT_TRUE(h.engine().app().quit_requested());
    EXPECT_TRUE(h.traced("quit"));
    // Yes leaves the banner up, which also proves that Exit had shown it.
    EXPECT_TRUE(ads.banner_visible(platform::Banner::BottomLeftRect));
}

TEST(MenuMainMenu, MoreGamesOpensItsLinkThroughTheApp) {
    sw_test::Harness h;
    h.load("mainmenu");
    h.script("0.1 click MoreGames\n", 0.1);
    // Has to be an ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(h.engine().app().opened_urls().size(), 1u);
    const std::string url = h.engine().app().opened_urls()[0];
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_TRUE(h.traced("link " + url));
}

TEST(MenuMainMenu, ControlSchemeButtonsSetTheSchemeAndTheMarkerFollowsItToTheNextVisit) {
    sw_test::Harness h;
    h.load("mainmenu");
    h.frames(1);
    EXPECT_TRUE(h.find("ArrowsMarker").active_self());
    EXPECT_FALSE(h.find("SteeringMarker").active_self());

    h.script("0.1 click Steering\n", 0.1);
    // Steering is scheme 2 and Arrows is scheme 0, the one a fresh Harness starts with.
    EXPECT_EQ(h.engine().vehicles().mobile_control_scheme(), 2);
    EXPECT_TRUE(h.find("SteeringMarker").active_self());
    EXPECT_FALSE(h.find("ArrowsMarker").active_self());

    // The package keeps the choice across scenes; the menu shows it again when reopened.
    h.load("mainmenu");
    h.frames(1);
    EXPECT_TRUE(h.find("SteeringMarker").active_self());
    EXPECT_FALSE(h.find("ArrowsMarker").active_self());

    h.script("0.4 click Arrows\n", 0.1);
    EXPECT_EQ(h.engine().vehicles().mobile_control_scheme(), 0);
    EXPECT_TRUE(h.find("ArrowsMarker").active_self());
    EXPECT_FALSE(h.find("SteeringMarker").active_self());
}

// Every panel's buttons lead where their labels say, and back again.
TEST(MenuMainMenu, PanelNavigationFollowsTheLabels) {
    sw_test::Harness h;
    // Without these two keys the Loader and Excavator tiles stay covered and their level panels
    // would not open.
    h.prefs().set_int("loadermode", 1);
    h.prefs().set_int("excvatormode", 1);
    h.load("mainmenu");
    h.script(
        "0.10 click Settings\n"
        "0.15 expect-shown SettingsPanel\n"
        "0.15 expect-hidden MenuPanel\n"
        "0.20 click SettingsBack\n"
        "0.25 expect-shown MenuPanel\n"
        "0.25 expect-hidden SettingsPanel\n"
        "0.30 click Play\n"
        "0.35 expect-shown ModePanel\n"
        "0.40 click Loader\n"
        "0.45 expect-shown LevelPanelL\n"
        "0.45 expect-hidden ModePanel\n"
        "0.50 click LevelBackL\n"
        "0.55 click Excavator\n"
        "0.60 expect-shown LevelPanelE\n"
        "0.65 click LevelBackE\n"
        "0.70 click Forklift\n"
        "0.75 expect-shown LevelPanelF\n"
        "0.80 click LevelBackF\n"
        "0.85 expect-shown ModePanel\n"
        "0.90 click ModeBack\n"
        "0.95 expect-shown MenuPanel\n"
        "0.95 expect-hidden ModePanel\n");
    // The route opens every level panel but presses no level, so the menu must still be loaded.
    EXPECT_EQ(h.scene_name(), "mainmenu");
}

}  // namespace
