/*
 * Handles what the player's vehicle drives into, coins and the finish, and refreshes the coin
 * label each frame. A taken coin waits in `coin_purse_` until its sequence pays it, and the finish
 * starts the level-complete sequence.
 */
#include "modes/excavator/playerscriptexcvator.h"

#include "modes/common/level_flow.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

void playerscriptexcvator::describe(ComponentTypeBuilder<playerscriptexcvator>& t) {
    t.field("finishcam", &playerscriptexcvator::finishcam)
        .field("congratspanel", &playerscriptexcvator::congratspanel)
        .field("completepanel", &playerscriptexcvator::completepanel)
        .field("animcoin", &playerscriptexcvator::animcoin)
        .field("green", &playerscriptexcvator::green)
        .field("coinss", &playerscriptexcvator::coinss);
    t.sequence("coincall", &playerscriptexcvator::coincall)
        .sequence("completecall", &playerscriptexcvator::completecall);
}

void playerscriptexcvator::update() { common::show_coins(coinss); }

void playerscriptexcvator::on_trigger_enter(ObjectRef other) {
    // A coin already taken this frame (by another component) pays nothing more.
    if (other.compare_tag("coin") && common::take_coin(other, animcoin, coin_purse_))
        start_sequence("coincall");
    // The finish ends the level once: driving through it again starts nothing more.
    if (other.name() == "finish" && !finish_reached_) {
        finish_reached_ = true;
        other.get<MeshRenderer>()->set_material(green);
        finishcam.show();
        start_sequence("completecall");
        // The higher drag slows the vehicle down after the finish while the sequence waits to show
        // its panels.
        get<Rigidbody>()->set_drag(3);
    }
}

// If the waiting reward was already paid when the 1.5 s are over, pay_coin adds nothing and only
// hides the animation, so no coin counts twice.
Sequence playerscriptexcvator::coincall() {
    co_await wait(1.5f);
    common::pay_coin(coin_purse_, animcoin);
}

Sequence playerscriptexcvator::completecall() {
    // The congratulations come 1.8 s after the finish and the complete panel at 4.3 s.
    return common::congratulate_then_complete(1.8f, congratspanel, completepanel);
}

}  // namespace game
