/*
 * Turns the loader mode's trigger contacts into mission events: barriers, coins, stone pick-ups,
 * the finish, and two timed stretches during which the driving buttons are hidden.
 * on_trigger_enter() makes the immediate changes and starts a sequence for the delayed ones. Both
 * ways to end a level, completecall and loaderfinishh, meet in finish_level() and differ only in
 * their first wait. Level content, buttons and fill bars are reached through
 * gamemanagerLoader::getvar, which the manager's start() must have set.
 */
#include "modes/loader/playerscriptLoader.h"

#include "modes/common/level_flow.h"
#include "modes/loader/gamemanagerLoader.h"
#include "platform/core/animation.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"

namespace game {

using namespace platform;

bool playerscriptLoader::throughstones = false;

void playerscriptLoader::describe(ComponentTypeBuilder<playerscriptLoader>& t) {
    t.field("finishcam", &playerscriptLoader::finishcam)
        .field("animcoin", &playerscriptLoader::animcoin)
        .field("congratspanel", &playerscriptLoader::congratspanel)
        .field("completepanel", &playerscriptLoader::completepanel)
        .field("green", &playerscriptLoader::green)
        .field("coinss", &playerscriptLoader::coinss);
    t.sequence("coincall", &playerscriptLoader::coincall)
        .sequence("completecall", &playerscriptLoader::completecall)
        .sequence("loaderdraggg", &playerscriptLoader::loaderdraggg)
        .sequence("loaderfinishh", &playerscriptLoader::loaderfinishh);
    t.static_field("throughstones", &playerscriptLoader::throughstones);
}

void playerscriptLoader::start() {
    platform::time().set_time_scale(1);
    // The flag is static and outlives the scene; without this a replay would begin with the value
    // left by the last run.
    throughstones = false;
}

void playerscriptLoader::update() { common::show_coins(coinss); }

void playerscriptLoader::on_trigger_enter(ObjectRef other) {
    const Ref<gamemanagerLoader>& gm = gamemanagerLoader::getvar;
    const int n = handoff::levelnoL;
    if (other.compare_tag("barrier")) {
        // A barrier swaps its two children while the vehicle is inside: child 1 gives way to the
        // animated child 0, and on_trigger_exit() swaps them back.
        other.child(1).hide();
        other.child(0).show();
        other.child(0).get<Animation>()->set_enabled(true);
    }
    if (other.compare_tag("coin") && common::take_coin(other, animcoin, coin_purse))
        start_sequence("coincall");
    if (other.compare_tag("Finish")) {
        other.get<MeshRenderer>()->set_material(green);
        finishcam.show();
        start_sequence("completecall");
        get<Rigidbody>()->set_drag(3);
    }
    // The two pick-ups differ only in the child they reveal in the level being played: 0 for the
    // first, 2 for the second. Destroying the point keeps it from being entered again.
    if (other.name() == "pickstones") {
        other.destroy();
        gm->levels[n].child(0).show();
    }
    if (other.name() == "pickstones2") {
        other.destroy();
        gm->levels[n].child(2).show();
    }
    if (other.name() == "loaderdrag") {
        other.destroy();
        // This drag lasts for the timed stretch only; loaderdraggg lowers it to 0.01 after 19
        // seconds.
        get<Rigidbody>()->set_drag(5);
        gm->loaderbtns.hide();
        gm->gamplaybtns.hide();
        gm->fillbar1.show();
        // The same child index is used in loaderdraggg to hide this part again, so the two must
        // change together.
        object().child(1).show();
        throughstones = true;
        start_sequence("loaderdraggg");
    }
    if (other.name() == "loaderfinish") {
        other.destroy();
        // Twice the drag of the other stretch, and no later step here lowers it, because this one
        // leads to the end of the level.
        get<Rigidbody>()->set_drag(10);
        gm->loaderbtns.hide();
        gm->gamplaybtns.hide();
        gm->fillbar2.show();
        object().child(1).show();
        throughstones = true;
        start_sequence("loaderfinishh");
    }
}

void playerscriptLoader::on_trigger_exit(ObjectRef other) {
    if (other.compare_tag("barrier")) {
        // Reverses the entry branch, including the animation, so the barrier is ready for another
        // pass.
        other.child(1).show();
        other.child(0).hide();
        other.child(0).get<Animation>()->set_enabled(false);
    }
}

Sequence playerscriptLoader::coincall() {
    co_await wait(1.5f);
    common::pay_coin(coin_purse, animcoin);
}

Sequence playerscriptLoader::completecall() { return finish_level(1.8f); }

Sequence playerscriptLoader::loaderdraggg() {
    // The slowed stretch ends here: the drag drops from 5 to 0.01 and the vehicle's child 1
    // disappears in the same step.
    co_await wait(19);
    get<Rigidbody>()->set_drag(0.01f);
    object().child(1).hide();
}

// The first wait is 12 seconds instead of 1.8, which leaves the timed stretch begun at the trigger
// room to play before the congratulations.
Sequence playerscriptLoader::loaderfinishh() { return finish_level(12); }

Sequence playerscriptLoader::finish_level(float first_wait) {
    // A finish entered again, or a second end point, pays nothing and shows nothing again.
    return common::congratulate_then_complete(first_wait, congratspanel, completepanel);
}

}  // namespace game
