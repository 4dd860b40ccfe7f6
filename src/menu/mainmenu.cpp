#include "menu/mainmenu.h"

#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"
#include "state/keys.h"
#include "state/scenes.h"

namespace game {

using namespace platform;

namespace {
// The vehicle package's on-screen control schemes.
constexpr int kSchemeArrows = 0;
// SchemeMarker compares against the same 2 to pick its marker, so the two must change together.
constexpr int kSchemeSteeringWheel = 2;

// A return request from a gameplay scene: swap the first panel for the asked one, once.
void open_on_return(bool& flag, const ObjectRef& menupanel, const ObjectRef& panel) {
    if (!flag) return;
    menupanel.hide();
    panel.show();
    flag = false;
}

// Key k belongs to overlay k - 1: a 1 under lock_keys[3] hides overlays[2]. Each list therefore
// needs four elements, and lock_keys[0] is not read.
void open_levels(const RefList<ObjectRef>& overlays, const char* const (&lock_keys)[5]) {
    for (int k = 1; k <= 4; ++k)
        if (prefs().get_int(lock_keys[k]) == 1) overlays[k - 1].hide();
}
}  // namespace

void mainmenu::describe(ComponentTypeBuilder<mainmenu>& t) {
    t.static_field("levelnoF", &handoff::levelnoF)
        .static_field("levelnoL", &handoff::levelnoL)
        .static_field("levelnoE", &handoff::levelnoE);
    t.field("menupanel", &mainmenu::menupanel)
        .field("modepanel", &mainmenu::modepanel)
        .field("levelpanellF", &mainmenu::levelpanellF)
        .field("levelpanellL", &mainmenu::levelpanellL)
        .field("levelpanellE", &mainmenu::levelpanellE)
        .field("loaderlockbtn", &mainmenu::loaderlockbtn)
        .field("excvatorlockbtn", &mainmenu::excvatorlockbtn)
        .field("lockbtnsF", &mainmenu::lockbtnsF)
        .field("lockbtnsL", &mainmenu::lockbtnsL)
        .field("lockbtnsE", &mainmenu::lockbtnsE);
    t.handler("levelsF", &mainmenu::levelsF)
        .handler("levelsL", &mainmenu::levelsL)
        .handler("levelsE", &mainmenu::levelsE)
        .handler("steering", &mainmenu::steering)
        .handler("arrows", &mainmenu::arrows)
        .handler("exit", &mainmenu::exit)
        .handler("no", &mainmenu::no)
        .handler("yes", &mainmenu::yes)
        .handler("openlinks", &mainmenu::openlinks);
    t.sequence("loadingcall", &mainmenu::loadingcall)
        .sequence("loadingcallL", &mainmenu::loadingcallL)
        .sequence("loadingcallE", &mainmenu::loadingcallE);
}

void mainmenu::start() {
    time().set_time_scale(1);

    open_on_return(handoff::levelpanelF, menupanel, levelpanellF);
    open_on_return(handoff::levelpanelL, menupanel, levelpanellL);
    open_on_return(handoff::levelpanelE, menupanel, levelpanellE);

    open_on_return(handoff::modepanelF, menupanel, modepanel);
    open_on_return(handoff::modepanelL, menupanel, modepanel);
    open_on_return(handoff::modepanelE, menupanel, modepanel);

    if (ads().present()) {
        ads().show_banner(Banner::TopRight);
        ads().show_banner(Banner::TopLeft);
    }

    // Only an exact 1 opens anything: a stray value leaves the overlay in place.
    if (prefs().get_int(keys::loadermode) == 1) loaderlockbtn.hide();
    if (prefs().get_int(keys::excvatormode) == 1) excvatorlockbtn.hide();

    open_levels(lockbtnsF, keys::lockF);
    open_levels(lockbtnsL, keys::lockL);
    open_levels(lockbtnsE, keys::lockE);
}

// The number is kept as the button gives it; the gameplay scene has no level for a stray one.
void mainmenu::levelsF(int lvl) {
    handoff::levelnoF = lvl;
    start_sequence("loadingcall");
}

void mainmenu::levelsL(int lvl) {
    handoff::levelnoL = lvl;
    start_sequence("loadingcallL");
}

void mainmenu::levelsE(int lvl) {
    handoff::levelnoE = lvl;
    start_sequence("loadingcallE");
}

void mainmenu::steering() { vehicles().set_mobile_control_scheme(kSchemeSteeringWheel); }

void mainmenu::arrows() { vehicles().set_mobile_control_scheme(kSchemeArrows); }

// Does not quit by itself: it shows the rectangle banner that no takes down again, and quitting is
// left to yes.
void mainmenu::exit() {
    if (ads().present()) ads().show_banner(Banner::BottomLeftRect);
}

void mainmenu::no() {
    if (ads().present()) ads().hide_banner(Banner::BottomLeftRect);
}

// Quitting goes through the app, which writes the player's progress out first.
void mainmenu::yes() { app().quit(); }

// Links are scene data and go to the system's opener, never to a shell.
void mainmenu::openlinks(const std::string& link) { app().open_url(link); }

Sequence mainmenu::loadingcall() {
    co_await wait(0.1f);
    ads().show_interstitial();
    co_await wait(0.5f);
    load_scene(scenes::GarageForklift);
}

Sequence mainmenu::loadingcallL() {
    co_await wait(0.1f);
    ads().show_interstitial();
    co_await wait(0.5f);
    load_scene(scenes::GarageLoader);
}

Sequence mainmenu::loadingcallE() {
    co_await wait(0.1f);
    ads().show_interstitial();
    co_await wait(0.5f);
    load_scene(scenes::GarageExcvator);
}

}  // namespace game
