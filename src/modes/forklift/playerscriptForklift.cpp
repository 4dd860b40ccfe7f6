/*
 * Answers the triggers its vehicle drives into, choosing by the coin tag or by the object's name,
 * and leaves whatever takes time to a sequence. Pick-up and drop-off follow one pattern: turn the
 * point green, slow the body, then rearrange the level behind a black panel. The finish stops
 * vehicle and trailer at once and leaves the panels to common::congratulate_then_complete.
 * Everything belonging to the level comes from gamemanagerForklift::variabless, so the manager's
 * start() must have run first.
 */
#include "modes/forklift/playerscriptForklift.h"

#include "modes/forklift/gamemanagerForklift.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"

namespace game {

using namespace platform;

Ref<playerscriptForklift> playerscriptForklift::Instance;

void playerscriptForklift::describe(ComponentTypeBuilder<playerscriptForklift>& t) {
    t.static_field("Instance", &playerscriptForklift::Instance);
    t.field("player", &playerscriptForklift::player)
        .field("finishcam", &playerscriptForklift::finishcam)
        .field("congratspanel", &playerscriptForklift::congratspanel)
        .field("completepanel", &playerscriptForklift::completepanel)
        .field("animcoin", &playerscriptForklift::animcoin)
        .field("particles", &playerscriptForklift::particles)
        .field("green", &playerscriptForklift::green)
        .field("coinss", &playerscriptForklift::coinss);
    t.sequence("coincall", &playerscriptForklift::coincall)
        .sequence("pickforkliftcall", &playerscriptForklift::pickforkliftcall)
        .sequence("dropforkliftcall", &playerscriptForklift::dropforkliftcall)
        .sequence("completecall", &playerscriptForklift::completecall);
}

void playerscriptForklift::start() { Instance = self<playerscriptForklift>(); }

void playerscriptForklift::update() { common::show_coins(coinss); }

void playerscriptForklift::on_trigger_enter(ObjectRef other) {
    const Ref<Rigidbody> body = get<Rigidbody>();
    const std::string& name = other.name();

    // take_coin() is reached only for a coin-tagged object, and its result decides whether a
    // payment is started.
    if (other.compare_tag("coin") && common::take_coin(other, animcoin, coin_purse))
        start_sequence("coincall");
    if (name == "pickforklift") {
        // The sequence takes no argument and destroys the point a second later, so pick must be
        // set before it starts.
        pick = other;
        other.get<MeshRenderer>()->set_material(green);
        // Drag slows the vehicle gradually during the second before the cut, unlike the kinematic
        // flag at the finish, which stops it dead.
        body->set_drag(3);
        start_sequence("pickforkliftcall");
    }
    if (name == "dropforklift") {
        pick = other;
        other.get<MeshRenderer>()->set_material(green);
        body->set_drag(3);
        start_sequence("dropforkliftcall");
    }
    if (name == "finish") {
        finishcam.show();
        particles[handoff::levelnoF].show();
        start_sequence("completecall");
        body->set_kinematic(true);
        // The trailer has a rigid body of its own; holding only the vehicle would leave it free to
        // move.
        gamemanagerForklift::variabless->trailers[0].get<Rigidbody>()->set_kinematic(true);
    }
}

Sequence playerscriptForklift::coincall() {
    co_await wait(1.5f);
    common::pay_coin(coin_purse, animcoin);
}

// Counted from the touch, the point goes and the screen turns black at 1.0 s, the level changes at
// 2.5 s and the black panel lifts at 3.3 s. The swap has to stay between showing and hiding the
// panel, or the player would see it happen.
Sequence playerscriptForklift::pickforkliftcall() {
    co_await wait(1.0f);
    pick.destroy();
    gamemanagerForklift::variabless->blackpanel.show();
    co_await wait(1.5f);
    // The pick-up point stands in the first level; the cut rearranges that level's content.
    const ObjectRef level = gamemanagerForklift::variabless->levels[0];
    level.child(0).show();
    level.child(1).hide();
    level.child(2).show();
    level.child(3).hide();
    gamemanagerForklift::variabless->trailers[0].hide();
    co_await wait(0.8f);
    gamemanagerForklift::variabless->blackpanel.hide();
    // Hiding an object stops the sequences running on it, so this stays the last step: were this
    // component on the truck, nothing after it would run.
    gamemanagerForklift::variabless->trucks[0].hide();
}

Sequence playerscriptForklift::dropforkliftcall() {
    co_await wait(1.0f);
    pick.destroy();
    gamemanagerForklift::variabless->blackpanel.show();
    co_await wait(1.5f);
    // Unlike the pick-up, the drop-off works on the level being played, and it expects child 2 to
    // be the part that disappears.
    const ObjectRef level = gamemanagerForklift::variabless->levels[handoff::levelnoF];
    level.child(0).show();
    level.child(1).show();
    level.child(2).hide();
    gamemanagerForklift::variabless->trailers[0].hide();
    co_await wait(0.8f);
    gamemanagerForklift::variabless->blackpanel.hide();
    gamemanagerForklift::variabless->trucks[0].hide();
}

// This is no coroutine itself: it hands back the shared sequence, with 1.8 seconds as its first
// wait.
Sequence playerscriptForklift::completecall() {
    return common::congratulate_then_complete(1.8f, congratspanel, completepanel);
}

}  // namespace game
