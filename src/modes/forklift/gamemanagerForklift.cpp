/*
 * Builds one forklift level from handoff::levelnoF when the scene starts, then serves its pause
 * and level-end buttons. start() shows the level's content, paints the forklift by storeF::F and,
 * for levels 0, 1 and 3, places and dresses the shared truck and trailer. It also publishes the
 * manager in variabless, through which forklift and playerscriptForklift reach the levels, trucks
 * and trailers. A pause runs from pausee() through the pausecll sequence to freeze(true), and
 * resume() reverses it with freeze(false).
 */
#include "modes/forklift/gamemanagerForklift.h"

#include "garage/storeF.h"
#include "modes/common/level_flow.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"
#include "state/scenes.h"

namespace game {

using namespace platform;

Ref<gamemanagerForklift> gamemanagerForklift::variabless;

void gamemanagerForklift::describe(ComponentTypeBuilder<gamemanagerForklift>& t) {
    t.static_field("variabless", &gamemanagerForklift::variabless);
    t.field("blackpanel", &gamemanagerForklift::blackpanel)
        .field("gamplaybtns", &gamemanagerForklift::gamplaybtns)
        .field("pausepanel", &gamemanagerForklift::pausepanel)
        .field("adloading", &gamemanagerForklift::adloading)
        .field("instructionpanel", &gamemanagerForklift::instructionpanel)
        .field("levels", &gamemanagerForklift::levels)
        .field("trucks", &gamemanagerForklift::trucks)
        .field("truckstartpos", &gamemanagerForklift::truckstartpos)
        .field("trailers", &gamemanagerForklift::trailers)
        .field("trailerstartpos", &gamemanagerForklift::trailerstartpos)
        .field("forkliftmat", &gamemanagerForklift::forkliftmat)
        .field("trailertexture", &gamemanagerForklift::trailertexture);
    // These two are stored in handoff, not in this class; they are the same variables that next()
    // and levelss() pass on.
    t.static_field("levelpanelF", &handoff::levelpanelF)
        .static_field("modepanelF", &handoff::modepanelF);
    t.handler("pausee", &gamemanagerForklift::pausee)
        .handler("resume", &gamemanagerForklift::resume)
        .handler("replay", &gamemanagerForklift::replay)
        .handler("home", &gamemanagerForklift::home)
        .handler("next", &gamemanagerForklift::next)
        .handler("levelss", &gamemanagerForklift::levelss);
    t.sequence("pausecll", &gamemanagerForklift::pausecll);
}

void gamemanagerForklift::start() {
    const int n = handoff::levelnoF;
    time().set_time_scale(1);
    // Triggers read variabless without testing it, so this has to run before the first one
    // arrives.
    variabless = self<gamemanagerForklift>();
    // The level number indexes both lists directly, so each needs an entry for every number the
    // menu can hand over.
    levels[n].show();
    instructionpanel[n].show();
    switch (storeF::F) {
        case 0:
            forkliftmat.set_main_color(Color::rgba8(31, 229, 20, 255));
            break;
        case 1:
            forkliftmat.set_main_color(Color::rgba8(200, 200, 30, 255));
            break;
        case 2:
            forkliftmat.set_main_color(Color::rgba8(241, 34, 19, 255));
            break;
        default:
            break;  // an unknown scheme keeps the material's own colour
    }
    // One truck and trailer serve the three haulage levels; the stone levels leave them be.
    switch (n) {
        case 0:
            place_truck_and_trailer(0);
            show_truck_and_trailer();
            dress_trailer(trailertexture[0]);
            break;
        case 1:
            place_truck_and_trailer(1);
            show_truck_and_trailer();
            // The trailer's children 0 and 1 are extras for single levels: child 0 appears in
            // level 1, child 1 in level 3, and level 0 shows neither.
            trailers[0].child(0).show();
            dress_trailer(trailertexture[1]);
            break;
        case 3:
            place_truck_and_trailer(3);
            show_truck_and_trailer();
            trailers[0].child(1).show();
            dress_trailer(trailertexture[0]);
            break;
        default:
            break;
    }
    common::hide_top_banners_if_present();
}

// The level number doubles as the marker index. Level 3 reads slot 3 of both marker lists, so they
// must keep a slot for level 2 although start() places nothing there.
void gamemanagerForklift::place_truck_and_trailer(int k) {
    trucks[0].copy_world_pose_from(truckstartpos[k]);
    trailers[0].copy_world_pose_from(trailerstartpos[k]);
}

void gamemanagerForklift::show_truck_and_trailer() {
    trucks[0].show();
    trailers[0].show();
}

void gamemanagerForklift::dress_trailer(const MaterialRef& m) {
    // Child 2 carries the dressing because children 0 and 1 are the extras start() shows;
    // reordering the trailer's children breaks both uses.
    const ObjectRef dressed = trailers[0].child(2);
    dressed.get<MeshRenderer>()->set_material(m);
    dressed.child(0).get<MeshRenderer>()->set_material(m);
    dressed.child(1).get<MeshRenderer>()->set_material(m);
}

// The body to hold sits at a different child index in each level, and the truck joins in only
// where start() placed it. Level 3, for example, holds levels[3].child(1) and the truck, level 2
// only levels[2].child(3). The level number is read at each call, so it must not change between
// pause and resume, or other bodies would be released than were held.
void gamemanagerForklift::freeze(bool on) {
    const ObjectRef truck = trucks[0];
    switch (handoff::levelnoF) {
        case 0:
            common::set_kinematic({truck, levels[0].child(0)}, on);
            break;
        case 1:
            common::set_kinematic({truck, levels[1].child(1)}, on);
            break;
        case 2:
            common::set_kinematic({levels[2].child(3)}, on);
            break;
        case 3:
            common::set_kinematic({levels[3].child(1), truck}, on);
            break;
        case 4:
            common::set_kinematic({levels[4].child(2)}, on);
            break;
        default:
            break;
    }
}

void gamemanagerForklift::pausee() {
    adloading.show();
    start_sequence("pausecll");
}

Sequence gamemanagerForklift::pausecll() {
    // The level runs on during this second: the time scale is not touched, and the bodies are held
    // only from freeze(true) on.
    co_await wait(1.0f);
    ads().show_interstitial();
    adloading.hide();
    pausepanel.show();
    freeze(true);
    common::show_all_banners();
}

void gamemanagerForklift::resume() {
    // Going kinematic dropped the bodies' velocities, so the vehicles continue from rest rather
    // than at their speed before the pause.
    freeze(false);
    common::hide_all_banners_if_present();
    pausepanel.hide();
}

// levelnoF stays as it is, so start() sets up the same level again.
void gamemanagerForklift::replay() { common::leave_to(scenes::gameplayForklift); }

void gamemanagerForklift::home() { common::leave_to(scenes::mainmenu); }

void gamemanagerForklift::next() {
    common::next_level(handoff::levelnoF, handoff::modepanelF, scenes::gameplayForklift);
}

void gamemanagerForklift::levelss() { common::level_list(handoff::levelpanelF); }

}  // namespace game
