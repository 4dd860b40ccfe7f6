/*
 * Adds the excavator scene's level manager, machine controller and driven-vehicle triggers to the
 * registry, each under its class name.
 */
#include "modes/excavator/excavator.h"
#include "modes/excavator/gamemanagerExcvator.h"
#include "modes/excavator/playerscriptexcvator.h"
#include "platform/core/registry.h"

namespace game {

void register_excavator_components(platform::Registry& r) {
    r.add<gamemanagerExcvator>("gamemanagerExcvator");
    r.add<excavator>("excavator");
    r.add<playerscriptexcvator>("playerscriptexcvator");
}

}  // namespace game
