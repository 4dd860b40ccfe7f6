/*
 * Prepares the excavator level selected by `handoff::levelnoE` and drives its pause and exit
 * buttons. On start it publishes itself through `getvarrr`, shows the level's objects and
 * briefing, applies the chosen paint and places the vehicles. Pausing and resuming set and clear
 * the kinematic flag on the same vehicles, picked again from the level number. The exit buttons
 * pass the shared handoff state to the common scene helpers.
 */
#include "modes/excavator/gamemanagerExcvator.h"

#include "garage/storeE.h"
#include "modes/common/level_flow.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"
#include "state/scenes.h"

namespace game {

using namespace platform;

Ref<gamemanagerExcvator> gamemanagerExcvator::getvarrr;

void gamemanagerExcvator::describe(ComponentTypeBuilder<gamemanagerExcvator>& t) {
    t.field("pausepanel", &gamemanagerExcvator::pausepanel)
        .field("congratspanel", &gamemanagerExcvator::congratspanel)
        .field("completepanel", &gamemanagerExcvator::completepanel)
        .field("blackpanel", &gamemanagerExcvator::blackpanel)
        .field("adloading", &gamemanagerExcvator::adloading)
        .field("players", &gamemanagerExcvator::players)
        .field("instructionpanel", &gamemanagerExcvator::instructionpanel)
        .field("startpositions", &gamemanagerExcvator::startpositions)
        .field("levels", &gamemanagerExcvator::levels)
        .field("excvatormat", &gamemanagerExcvator::excvatormat)
        .field("truckmat", &gamemanagerExcvator::truckmat)
        .field("exvatortex", &gamemanagerExcvator::exvatortex)
        .field("myTexturesjeep", &gamemanagerExcvator::myTexturesjeep);
    t.handler("pausee", &gamemanagerExcvator::pausee)
        .handler("resume", &gamemanagerExcvator::resume)
        .handler("replay", &gamemanagerExcvator::replay)
        .handler("home", &gamemanagerExcvator::home)
        .handler("next", &gamemanagerExcvator::next)
        .handler("levelss", &gamemanagerExcvator::levelss);
    t.sequence("pausecll", &gamemanagerExcvator::pausecll);
    t.static_field("getvarrr", &gamemanagerExcvator::getvarrr);
    t.static_field("levelpanelE", &handoff::levelpanelE);
    t.static_field("modepanelE", &handoff::modepanelE);
}

// 0x19 is binary 11001, so levels 0, 3 and 4 qualify: for 3 the shift gives 3, whose low bit is 1,
// while for 1 it gives 12, whose low bit is 0. The range test comes first because shifting by a
// negative count is undefined.
bool gamemanagerExcvator::freezes_truck(int n) { return n >= 0 && n <= 4 && ((0x19 >> n) & 1); }

void gamemanagerExcvator::start() {
    const int n = handoff::levelnoE;
    const int s = storeE::E;
    time().set_time_scale(1);
    getvarrr = self<gamemanagerExcvator>();
    levels[n].show();
    // One scheme number indexes both texture lists, so they must keep the same order and length.
    excvatormat.set_main_texture(exvatortex[s]);
    truckmat.set_main_texture(myTexturesjeep[s]);
    instructionpanel[n].show();

    // Placing a vehicle puts it on the level's start marker, position first, then rotation.
    const ObjectRef marker = startpositions[n];
    // Level 2 takes the default branch and places nothing, yet its marker is still looked up
    // above, so `startpositions` needs an entry for it too.
    switch (n) {
        case 0:
            players[0].show();
            players[0].copy_world_pose_from(marker);
            break;
        case 1:
            players[1].show();
            // Only the excavator is moved to the marker; the truck it loads is shown where it
            // already stands.
            players[2].show();
            players[1].copy_world_pose_from(marker);
            break;
        case 3:
            players[0].show();
            players[0].child(0).show();
            players[0].copy_world_pose_from(marker);
            break;
        case 4:
            // The truck itself stays as the scene left it until the excavator hands over.
            players[0].child(0).show();
            players[0].copy_world_pose_from(marker);
            break;
        default:
            break;
    }

    common::hide_all_banners_if_present();
}

// Level 2 matches neither test, so nothing is frozen there. On level 1 both the excavator and the
// truck are.
void gamemanagerExcvator::set_level_vehicles_kinematic(bool on) {
    const int n = handoff::levelnoE;
    if (freezes_truck(n)) common::set_kinematic({players[0]}, on);
    if (n == 1) common::set_kinematic({players[1], players[2]}, on);
}

void gamemanagerExcvator::pausee() {
    adloading.show();
    start_sequence("pausecll");
}

Sequence gamemanagerExcvator::pausecll() {
    // The loading panel set by pausee covers this second; the vehicles move on until the pause
    // panel opens.
    co_await wait(1);
    ads().show_interstitial();
    adloading.hide();
    pausepanel.show();
    // The clock keeps running behind the pause panel; only the level's vehicles stop.
    set_level_vehicles_kinematic(true);
    common::show_all_banners();
}

void gamemanagerExcvator::resume() {
    set_level_vehicles_kinematic(false);
    pausepanel.hide();
    common::hide_all_banners_if_present();
}

// Each way out asks for the scene first, then hides the bottom-left banner; the load happens
// after the handler returns.
void gamemanagerExcvator::replay() { common::leave_to(scenes::gameplayExcvator); }

void gamemanagerExcvator::home() { common::leave_to(scenes::mainmenu); }

void gamemanagerExcvator::next() {
    // The level number goes by reference: from 3 it becomes 4 and the scene reloads, and start
    // reads the new value. From 4 the menu opens with the mode-panel request set.
    common::next_level(handoff::levelnoE, handoff::modepanelE, scenes::gameplayExcvator);
}

void gamemanagerExcvator::levelss() { common::level_list(handoff::levelpanelE); }

}  // namespace game
