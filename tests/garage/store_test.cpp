/*
 * Browses, buys and selects vehicle schemes in three garages through scripted clicks, then reads
 * the outcome from scene objects, labels, saved preferences, advert calls and the trace. A table
 * row holds what differs between the garages, and the GarageStore tests run once per row. Coins
 * and ownership live in the preferences, while the scheme on show is a static int of the store
 * class. That static outlives a scene load but is back at 0 in a new Harness, so a test that
 * presets it does so after building the harness and before loading the scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "garage/storeE.h"
#include "garage/storeF.h"
#include "garage/storeL.h"
#include "modes/excavator/gamemanagerExcvator.h"
#include "modes/forklift/gamemanagerForklift.h"
#include "modes/loader/gamemanagerLoader.h"
#include "platform/ui/ui.h"
#include "state/handoff.h"

namespace {

using sw_test::Harness;

struct Garage {
    const char* scene;
    const char* gameplay;
    // Scheme 0 is free and has no key, so entry 0 is null and must not be used for a lookup.
    const char* key[3];   // ownership key per scheme
    const char* vehicle;  // the showroom vehicles are named vehicle0..vehicle2
    const char* store;
    // Points at the store class's static, so reading it gives the live value even after the scene
    // has gone.
    int* selection;
    // Whether this garage makes banner calls, both on creation and on Select.
    bool banners;
};

// The spellings differ between columns: the scene, gameplay and key strings use "Excvator" or
// "excvator", while the vehicle objects use "excavator". They are lookup strings and have to match
// the scene and the preferences exactly.
const Garage kGarages[] = {
    // clang-format off
    {"GarageForklift", "gameplayForklift", {nullptr, "forklift1", "forklift2"}, "forklift", "storeF", &game::storeF::F, true},
    {"GarageLoader",   "gameplayLoader",   {nullptr, "loader1", "loader2"},     "loader",   "storeL", &game::storeL::L, false},
    {"GarageExcvator", "gameplayExcvator", {nullptr, "excvator1", "excvator2"}, "excavator", "storeE", &game::storeE::E, true},
    // clang-format on
};

// GoogleTest finds this by argument lookup and prints the scene name for a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const Garage& g, std::ostream* os) { *os << g.scene; }

// Runs a script whose times count from now, then a few frames so a last click completes.
void act(Harness& h, const std::string& script, double tail = 0.05) {
    std::string err;
    // The ASSERTs leave only this helper, so a test carries on after a script that failed. A tail
    // of 0 is for tests that look at the state right at the script's end.
    ASSERT_TRUE(h.runner().load_script(script, err, h.now())) << err;
    ASSERT_TRUE(h.runner().run_script(tail)) << h.runner().error();
}

std::string text_of(Harness& h, const char* name) {
    auto* t = h.component<platform::Text>(name);
    // A missing label yields a text that names it, so the comparison fails readably instead of
    // dereferencing null.
    return t ? t->text : "<no label " + std::string(name) + ">";
}

class GarageStore : public ::testing::TestWithParam<Garage> {
protected:
    const Garage& g() const { return GetParam(); }

    // What the player sees: which vehicle, which button, which price.
    void expect_on_show(Harness& h, int scheme, bool owned, const char* price) {
        SCOPED_TRACE(std::string(g().scene) + " scheme " + std::to_string(scheme));
        // Checks all three vehicles, so a scheme left visible after browsing fails as well as one
        // that was not shown.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(h.find(g().vehicle + std::to_string(i)).active_self(), i == scheme) << i;
        // Select and Buy exclude each other: an owned scheme offers only Select, an unowned one
        // only Buy.
        EXPECT_EQ(h.find("Select").active_self(), owned);
        EXPECT_EQ(h.find("Buy").active_self(), !owned);
        EXPECT_EQ(text_of(h, "PriceLabel"), price);
        EXPECT_EQ(*g().selection, scheme);
    }
};

TEST_P(GarageStore, APaidSchemeNeedsItsFullPriceAndABoughtOneIsSelectable) {
    struct Case {
        int scheme;
        int price;
        const char* text;
    };
    for (const Case c : {Case{1, 1000, "1000$"}, Case{2, 2000, "2000$"}}) {
        SCOPED_TRACE(c.text);
        Harness h;
        // One coin short, 999 for the 1000 scheme, tests the exact edge of the price.
        h.prefs().set_int("coins", c.price - 1);
        *g().selection = c.scheme;
        h.load(g().scene);
        h.frames(1);
        expect_on_show(h, c.scheme, false, c.text);

        act(h, "0 click Buy\n");
        EXPECT_TRUE(h.find("NoCoinsPanel").active_self());
        EXPECT_EQ(h.prefs().get_int("coins"), c.price - 1);
        EXPECT_EQ(h.prefs().get_int(g().key[c.scheme]), 0);
        // A missing key also reads as 0, so this separate check makes sure the refused purchase
        // wrote nothing at all.
        EXPECT_FALSE(h.prefs().has(g().key[c.scheme]));
        expect_on_show(h, c.scheme, false, c.text);
        // The overlay keeps the buy button from being pressed until it is closed.
        act(h, "0 click Buy\n0.1 click NoCoinsOK\n");
        EXPECT_FALSE(h.find("NoCoinsPanel").active_self());

        // The balance changes while the scene runs, so the store has to read it again at the click
        // and not rely on what it saw on loading.
        h.prefs().set_int("coins", c.price);
        act(h, "0 click Buy\n", 0);
        // The purchase frame itself already shows the new balance.
        EXPECT_EQ(h.prefs().get_int("coins"), 0);
        EXPECT_EQ(text_of(h, "CoinLabel"), "0");
        EXPECT_EQ(h.prefs().get_int(g().key[c.scheme]), 1);
        EXPECT_FALSE(h.find("NoCoinsPanel").active_self());
        expect_on_show(h, c.scheme, true, "Free Now");
        // The other paid scheme is still for sale.
        act(h, c.scheme == 1 ? "0 click Next\n" : "0 click Previous\n");
        // 3 minus the scheme gives the other paid one: 3 - 1 = 2 and 3 - 2 = 1.
        expect_on_show(h, 3 - c.scheme, false, c.scheme == 1 ? "2000$" : "1000$");
        EXPECT_EQ(h.prefs().get_int(g().key[3 - c.scheme]), 0);
    }
}

TEST_P(GarageStore, BrowsingWrapsBothWaysAndSchemeZeroIsAlwaysFree) {
    // 5000 would pay for either scheme, so the two rounds show that the price and the buttons
    // depend on ownership and not on what the player can afford.
    for (int coins : {0, 5000}) {
        SCOPED_TRACE(coins);
        Harness h;
        h.prefs().set_int("coins", coins);
        h.load(g().scene);
        h.frames(1);
        expect_on_show(h, 0, true, "Free Now");
        act(h, "0 click Next\n");
        expect_on_show(h, 1, false, "1000$");
        act(h, "0 click Next\n");
        expect_on_show(h, 2, false, "2000$");
        act(h, "0 click Next\n");
        expect_on_show(h, 0, true, "Free Now");
        act(h, "0 click Previous\n");
        expect_on_show(h, 2, false, "2000$");
        act(h, "0 click Previous\n");
        expect_on_show(h, 1, false, "1000$");
        act(h, "0 click Previous\n");
        expect_on_show(h, 0, true, "Free Now");
        EXPECT_EQ(h.prefs().get_int("coins"), coins) << "browsing costs nothing";
    }
}

TEST_P(GarageStore, AnOwnershipKeyCountsOnlyWhenItIsExactlyOne) {
    Harness h;
    // A stored 2 must read as not owned, so a test for nonzero in the store would fail here.
    h.prefs().set_int(g().key[1], 2);
    h.prefs().set_int(g().key[2], 1);
    h.load(g().scene);
    act(h, "0 click Next\n");
    expect_on_show(h, 1, false, "1000$");
    act(h, "0 click Next\n");
    expect_on_show(h, 2, true, "Free Now");
}

TEST_P(GarageStore, ReenteringShowsTheLastSchemeOnShowBoughtOrNot) {
    Harness h;
    h.prefs().set_int("coins", 1000);
    h.load(g().scene);
    // The 1000 coins go on scheme 1, then Next moves to scheme 2, which stays unbought. The garage
    // is thus left on a scheme the player does not own.
    act(h, "0 click Next\n0.1 click Buy\n0.2 click Next\n");
    expect_on_show(h, 2, false, "2000$");
    act(h, "0 click Back\n", 0.1);
    ASSERT_EQ(h.scene_name(), "mainmenu");
    EXPECT_EQ(*g().selection, 2) << "leaving keeps the scheme on show";

    h.load(g().scene);
    h.frames(1);
    expect_on_show(h, 2, false, "2000$");
    act(h, "0 click Previous\n");
    expect_on_show(h, 1, true, "Free Now");
    // Loading straight over the running garage, without Back, must keep the scheme as well.
    h.load(g().scene);
    h.frames(1);
    expect_on_show(h, 1, true, "Free Now");
}

TEST_P(GarageStore, APurchaseSurvivesAnAppRestart) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("sitework_garage_" + std::string(g().scene) + "_" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    // Clears a file left by an earlier run, which could otherwise hold coins or a purchase. The
    // scene name in the path keeps the garages' files apart.
    std::filesystem::remove(path);
    {
        // The inner scope destroys the first app before the second one opens the same file.
        Harness h(sw_test::default_options(),
                  std::make_unique<platform::Prefs>(path.string(), std::cerr));
        h.prefs().set_int("coins", 2500);
        h.load(g().scene);
        // Previous wraps from scheme 0 to 2, and its price of 2000 leaves 500 of the 2500 coins.
        act(h, "0 click Previous\n0.1 click Buy\n");
        EXPECT_EQ(h.prefs().get_int(g().key[2]), 1);
        // On disk within moments, while the game still runs: a crash or a killed app later
        // keeps the purchase.
        h.seconds(0.3);
        std::ostringstream quiet;
        // A second Prefs on the same path reads what was really written, not the running game's
        // memory. Its messages go to a string to keep them out of the test output.
        platform::Prefs on_disk(path.string(), quiet);
        EXPECT_EQ(on_disk.get_int(g().key[2]), 1);
        EXPECT_EQ(on_disk.get_int("coins"), 500);
    }
    // A new app: the statics start again at scheme 0, the store comes from the file.
    Harness h(sw_test::default_options(),
              std::make_unique<platform::Prefs>(path.string(), std::cerr));
    EXPECT_EQ(*g().selection, 0);
    h.load(g().scene);
    h.frames(1);
    expect_on_show(h, 0, true, "Free Now");
    EXPECT_EQ(text_of(h, "CoinLabel"), "500");
    act(h, "0 click Previous\n");
    expect_on_show(h, 2, true, "Free Now");
    act(h, "0 click Previous\n");
    expect_on_show(h, 1, false, "1000$");
    std::filesystem::remove(path);
    // Removing a file that does not exist is not an error, so this works whether or not there is a
    // backup.
    std::filesystem::remove(path.string() + ".bak");
}

TEST_P(GarageStore, TheCoinLabelFollowsTheBalanceWithinOneFrame) {
    Harness h;
    h.load(g().scene);
    h.frames(1);
    EXPECT_EQ(text_of(h, "CoinLabel"), "0");
    // The balance goes up, down to zero and then to the largest 32-bit int, which must appear in
    // full and without separators.
    for (int coins : {1234, 0, 2147483647}) {
        h.prefs().set_int("coins", coins);
        h.frames(1);
        EXPECT_EQ(text_of(h, "CoinLabel"), std::to_string(coins));
    }
}

TEST_P(GarageStore, SelectShowsTheAdvertsAndStartsTheLevelAfterSixTenthsOfASecond) {
    Harness h;
    h.prefs().set_int("coins", 1000);
    h.load(g().scene);
    h.frames(1);
    const std::vector<std::string> on_creation =
        g().banners ? std::vector<std::string>{"show-banner top-right", "show-banner top-left"}
                    : std::vector<std::string>{};
    EXPECT_EQ(h.ad_calls(), on_creation);

    act(h, "0 click Next\n0.1 click Buy\n", 0);
    // Drops the calls made on creation, so that the list checked below starts with those from
    // Select.
    h.engine().ads().clear_calls();
    act(h, "0 click Select\n", 0);
    // The delays count from the traced call to selectt(), not from the start of the click, which
    // takes time to complete.
    const auto call =
        sw_test::times_in_order(h.trace(), {"call " + std::string(g().store) + ".selectt()"});
    ASSERT_EQ(call.size(), 1u);
    // Runs only the time still left. If the call came at 2.00 and it is now 2.03, this runs 0.55 s
    // to 2.58; the 0.05 s after that passes the 0.6 s mark.
    h.seconds(call[0] + 0.58 - h.now());
    EXPECT_EQ(h.scene_name(), g().scene) << "not before 0.6 s";
    h.seconds(0.05);
    EXPECT_EQ(h.scene_name(), g().gameplay);
    EXPECT_EQ(*g().selection, 1) << "the level is played in the scheme on show";
    EXPECT_EQ(h.prefs().get_int("coins"), 0);

    std::vector<std::string> want = {"interstitial"};
    if (g().banners)
        want = {"interstitial",
                "show-banner top-right",
                "show-banner top-left",
                "show-banner bottom-left-rect",
                "hide-banner top-left",
                "hide-banner top-right",
                "hide-banner bottom-left-rect"};
    // The gameplay scene makes its own calls afterwards; the store's come first.
    ASSERT_GE(h.ad_calls().size(), want.size());
    // Compares only the first calls, as many as are wanted. The size check before it keeps the end
    // iterator inside the list.
    EXPECT_EQ(std::vector<std::string>(h.ad_calls().begin(),
                                       h.ad_calls().begin() + static_cast<long>(want.size())),
              want);

    const auto t = sw_test::times_in_order(
        h.trace(), {"call " + std::string(g().store) + ".selectt()", "ad interstitial",
                    "scene " + std::string(g().gameplay)});
    ASSERT_EQ(t.size(), 3u);
    // The interstitial is asked for 0.1 s after the call, well ahead of the scene change.
    EXPECT_NEAR(t[1] - t[0], 0.1, 0.02);
    // The load is asked for at +0.6 s and happens at the end of that frame.
    EXPECT_NEAR(t[2] - t[0], 0.6, 0.04);
}

TEST_P(GarageStore, WithoutAnAdServiceSelectStillStartsTheLevel) {
    auto o = sw_test::default_options();
    // With both kinds of advert off, the level must still start on its own timer; 0.7 s leaves a
    // margin over the 0.6 s delay.
    o.banners = false;
    o.interstitials = false;
    Harness h(o);
    h.load(g().scene);
    act(h, "0 click Select\n", 0);
    h.seconds(0.7);
    EXPECT_EQ(h.scene_name(), g().gameplay);
}

TEST_P(GarageStore, BackGoesToTheMenuAndAsksForNoPanel) {
    Harness h;
    h.load(g().scene);
    act(h, "0 click Next\n0.1 click Back\n", 0);
    EXPECT_EQ(h.scene_name(), "mainmenu");
    // One flag left set, even another garage's, fails this check.
    EXPECT_FALSE(game::handoff::levelpanelF || game::handoff::modepanelF ||
                 game::handoff::levelpanelL || game::handoff::modepanelL ||
                 game::handoff::levelpanelE || game::handoff::modepanelE);
    EXPECT_EQ(*g().selection, 1);
    // So the menu opens on its first panel.
    h.frames(2);
    EXPECT_TRUE(h.find("MenuPanel").active_in_hierarchy());
    EXPECT_FALSE(h.find("ModePanel").active_in_hierarchy());
}

INSTANTIATE_TEST_SUITE_P(Garages, GarageStore, ::testing::ValuesIn(kGarages),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST(GarageStoreAds, TheLoaderGarageMakesNoAdvertCallButTheInterstitial) {
    Harness h;
    // Pays for both schemes, 1000 + 2000. Previous then returns to scheme 1, so the second visit
    // opens on an owned scheme and Select can be clicked.
    h.prefs().set_int("coins", 3000);
    h.load("GarageLoader");
    act(h,
        "0 click Next\n0.1 click Buy\n0.2 click Next\n0.3 click Buy\n0.4 click Previous\n"
        "0.5 click Back\n");
    h.load("GarageLoader");
    act(h, "0 click Select\n", 0.7);
    EXPECT_EQ(h.scene_name(), "gameplayLoader");
    // Every advert call made while a loader garage was the running scene.
    std::vector<std::string> garage_calls;
    bool in_garage = false;
    // Each scene line in the trace switches the flag on or off, so adverts from the menu or the
    // level are not counted. Adding 4 skips " ad " and leaves just the call's name.
    for (const std::string& l : h.trace()) {
        if (l.find(" scene ") != std::string::npos) in_garage = l.ends_with(" scene GarageLoader");
        const auto ad = l.find(" ad ");
        if (in_garage && ad != std::string::npos) garage_calls.push_back(l.substr(ad + 4));
    }
    EXPECT_EQ(garage_calls, std::vector<std::string>{"interstitial"});
}

TEST(GarageWalk, FromTheMenuToAForkliftLevelInABoughtScheme) {
    Harness h;
    h.load("mainmenu");
    // The expect-scene steps check the scene in the middle of the script. Select at 1.5 and the
    // check at 2.2 leave 0.7 s for the 0.6 s delay, and the coins are granted only once the garage
    // is open.
    act(h,
        "0.1 click Play\n"
        "0.2 click Forklift\n"
        "0.3 click LevelF0\n"
        "1.2 expect-scene GarageForklift\n"
        "1.2 set-int coins 1000\n"
        "1.3 click Next\n"
        "1.4 click Buy\n"
        "1.5 click Select\n"
        "2.2 expect-scene gameplayForklift\n");
    EXPECT_EQ(game::storeF::F, 1);
    EXPECT_EQ(h.prefs().get_int("coins"), 0);
    EXPECT_EQ(h.prefs().get_int("forklift1"), 1);
    EXPECT_EQ(game::handoff::levelnoF, 0);
}

}  // namespace
