/*
 * Prepares a loader level from handoff::levelnoL and serves its pause and level-end buttons.
 * start() publishes the manager in getvar, shows the level, paints both vehicles by storeL::L,
 * then shows and places the one the level uses. playerscriptLoader reaches the level content,
 * buttons and fill bars through getvar, so start() has to come before the first trigger. A pause
 * goes from pausee() through pausecll to set_frozen(true), and resume() reverses it.
 */
#include "modes/loader/gamemanagerLoader.h"

#include "garage/storeL.h"
#include "modes/common/level_flow.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"
#include "state/scenes.h"

namespace game {

using namespace platform;

Ref<gamemanagerLoader> gamemanagerLoader::getvar;

void gamemanagerLoader::describe(ComponentTypeBuilder<gamemanagerLoader>& t) {
    t.field("loader", &gamemanagerLoader::loader)
        .field("truck", &gamemanagerLoader::truck)
        .field("gamplaybtns", &gamemanagerLoader::gamplaybtns)
        .field("loaderbtns", &gamemanagerLoader::loaderbtns)
        .field("pausepanel", &gamemanagerLoader::pausepanel)
        .field("fillbar1", &gamemanagerLoader::fillbar1)
        .field("fillbar2", &gamemanagerLoader::fillbar2)
        .field("adloading", &gamemanagerLoader::adloading)
        .field("levels", &gamemanagerLoader::levels)
        .field("instructionpanel", &gamemanagerLoader::instructionpanel)
        .field("startpos", &gamemanagerLoader::startpos)
        .field("loadermat", &gamemanagerLoader::loadermat)
        .field("truckmat", &gamemanagerLoader::truckmat)
        .field("loadertex", &gamemanagerLoader::loadertex)
        .field("myTexturesjeep", &gamemanagerLoader::myTexturesjeep);
    t.handler("pausee", &gamemanagerLoader::pausee)
        .handler("resume", &gamemanagerLoader::resume)
        .handler("replay", &gamemanagerLoader::replay)
        .handler("home", &gamemanagerLoader::home)
        .handler("next", &gamemanagerLoader::next)
        .handler("levelss", &gamemanagerLoader::levelss);
    t.sequence("pausecll", &gamemanagerLoader::pausecll);
    t.static_field("getvar", &gamemanagerLoader::getvar)
        .static_field("levelpanelL", &handoff::levelpanelL)
        .static_field("modepanelL", &handoff::modepanelL);
}

void gamemanagerLoader::start() {
    const int n = handoff::levelnoL;
    // The paint number indexes both texture lists directly, so loadertex and myTexturesjeep each
    // need an entry for every paint on offer.
    const int p = storeL::L;
    // playerscriptLoader::start() sets the same scale, so it does not matter which of the two runs
    // first.
    platform::time().set_time_scale(1);
    getvar = self<gamemanagerLoader>();
    levels[n].show();
    instructionpanel[n].show();
    // Both paints, also the one of the vehicle this level hides.
    loadermat.set_main_texture(loadertex[p]);
    truckmat.set_main_texture(myTexturesjeep[p]);
    // The level number is also the start marker's index: level 3 shows the loader at startpos[3]
    // and hides the truck. Slot 0 is not read here, but the list must keep it so that the others
    // line up.
    switch (n) {
        case 1:
        case 3:
            loader.show();
            truck.hide();
            loader.copy_world_pose_from(startpos[n]);
            break;
        case 2:
            loader.hide();
            truck.show();
            truck.copy_world_pose_from(startpos[n]);
            break;
        // Same as level 2 but for the load, so a change to how the truck is placed belongs in both
        // cases.
        case 4:
            loader.hide();
            truck.show();
            truck.child(0).show();  // the load in its bed
            truck.copy_world_pose_from(startpos[n]);
            break;
        default:  // level 0 drives both vehicles as the scene places them
            break;
    }
    common::hide_top_banners_if_present();
}

void gamemanagerLoader::set_frozen(bool frozen) {
    // The set does not depend on the level number, so pause and resume act on the same bodies
    // without a switch. It does require that levels[0] keeps a child 0 with a body, even while
    // another level is played.
    common::set_kinematic({loader, truck, levels[0].child(0)}, frozen);
}

void gamemanagerLoader::pausee() {
    adloading.show();
    start_sequence("pausecll");
}

// The loader's pause shows no banner and freezes the same three bodies in every level.
Sequence gamemanagerLoader::pausecll() {
    // The vehicles can still move during this second; they are held only from set_frozen(true),
    // just before the pause panel appears.
    co_await wait(1);
    adloading.hide();
    ads().show_interstitial();
    set_frozen(true);
    pausepanel.show();
}

void gamemanagerLoader::resume() {
    // The bodies lost their velocities when they were made kinematic, so driving picks up again
    // from a standstill.
    set_frozen(false);
    pausepanel.hide();
    // The pause itself puts no banner up; this clears any that is showing for another reason.
    common::hide_all_banners_if_present();
}

// levelnoL is not changed, so the scene's start() prepares the same level again.
void gamemanagerLoader::replay() { common::leave_to(scenes::gameplayLoader); }

void gamemanagerLoader::home() { common::leave_to(scenes::mainmenu); }

// The shared function does the stepping; this mode supplies its own level number, mode panel
// variable and scene.
void gamemanagerLoader::next() {
    common::next_level(handoff::levelnoL, handoff::modepanelL, scenes::gameplayLoader);
}

void gamemanagerLoader::levelss() { common::level_list(handoff::levelpanelL); }

}  // namespace game
