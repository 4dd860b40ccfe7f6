#include "modes/excavator/gamemanagerExcvator.h"
#include "platform/core/registry.h"

namespace game {

void register_excavator_components(platform::Registry& r) {
    r.add<gamemanagerExcvator>("gamemanagerExcvator");
}

}  // namespace game
