/*
 * Runs a garage screen over the scheme number that variant_ points to. Browsing changes that
 * number and show_scheme redraws the vehicle, buttons and price from it, while buying records
 * ownership and coins in the preferences. Selecting runs loadingcall, which shows ads and then
 * loads the gameplay scene.
 */
#include "garage/vehicle_store.h"

#include "platform/runtime/engine.h"
#include "state/keys.h"
#include "state/scenes.h"

namespace game {

using namespace platform;

namespace {
constexpr int kPrice[3] = {0, 1000, 2000};
constexpr const char* kPriceText[3] = {"Free Now", "1000$", "2000$"};
constexpr const char* kOwnedText = "Free Now";
}  // namespace

void VehicleStore::start() {
    show_scheme();
    if (variant_.banners) {
        ads().show_banner(Banner::TopRight);
        ads().show_banner(Banner::TopLeft);
    }
}

// Reading the balance every frame lets the label follow a purchase without BuyMethod touching it.
void VehicleStore::update() { coins->set_number(prefs().get_int(keys::coins)); }

void VehicleStore::show_scheme() {
    const int s = selection();
    // Hiding all of them first means no caller has to know which scheme was on show before.
    for (const ObjectRef& v : vehicles) v.hide();
    if (s < 0 || s > 2) return;  // no scheme: buttons and label stay as they are
    vehicles[s].show();
    // Scheme 0 short-circuits, so its bought_key is never read.
    const bool owned = s == 0 || prefs().get_int(variant_.bought_key[s]) == 1;
    if (owned) {
        SelectBtn.show();
        Buy.hide();
        price->set_text(kOwnedText);
    } else {
        SelectBtn.hide();
        Buy.show();
        price->set_text(kPriceText[s]);
    }
}

void VehicleStore::NextFunction() {
    // A reference, so the step writes through to the shared selection; a copy would leave
    // show_scheme on the old scheme. The order wraps 0, 1, 2, 0, and a value outside it is left
    // unchanged.
    int& s = selection();
    if (s == 0 || s == 1)
        s = s + 1;
    else if (s == 2)
        s = 0;
    show_scheme();
}

void VehicleStore::PreviousFunction() {
    int& s = selection();
    if (s == 1 || s == 2)
        s = s - 1;
    else if (s == 0)
        s = 2;
    show_scheme();
}

void VehicleStore::BuyMethod() {
    const int s = selection();
    if (s != 1 && s != 2) return;
    const int cost = kPrice[s];
    // An exact balance is enough: 1000 coins buy scheme 1 and leave 0.
    if (prefs().get_int(keys::coins) < cost) {
        NoCoinsPanel.show();
        return;
    }
    prefs().set_int(variant_.bought_key[s], 1);
    prefs().set_int(keys::coins, prefs().get_int(keys::coins) - cost);
    Buy.hide();
    price->set_text(kOwnedText);
    SelectBtn.show();
}

// Started by name, which must match the sequence registered in describe_store.
void VehicleStore::selectt() { start_sequence("loadingcall"); }

void VehicleStore::back() { load_scene(scenes::mainmenu); }

Sequence VehicleStore::loadingcall() {
    co_await wait(0.1f);
    ads().show_interstitial();
    if (variant_.banners) {
        ads().show_banner(Banner::TopRight);
        ads().show_banner(Banner::TopLeft);
        ads().show_banner(Banner::BottomLeftRect);
    }
    // Keeps the banners up for half a second; they are hidden again before the scene changes.
    co_await wait(0.5f);
    if (variant_.banners) {
        ads().hide_banner(Banner::TopLeft);
        ads().hide_banner(Banner::TopRight);
        ads().hide_banner(Banner::BottomLeftRect);
    }
    // The selection is left as it is: the level is played in the scheme on show.
    load_scene(variant_.gameplay_scene);
}

}  // namespace game
