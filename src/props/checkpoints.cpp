/*
 * Sets the time scale back to 1 at start, then, when an object tagged "Player" enters, plays
 * `coinsound` and destroys its own object.
 */
#include "props/checkpoints.h"

#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

void checkpoints::describe(ComponentTypeBuilder<checkpoints>& t) {
    t.field("coinsound", &checkpoints::coinsound);
}

void checkpoints::start() { time().set_time_scale(1); }

void checkpoints::on_trigger_enter(ObjectRef other) {
    if (!other.compare_tag("Player")) return;
    coinsound->play();
    object().destroy();
}

}  // namespace game
