/*
 * Adds the three components of the forklift mode to the registry it is handed, each under its
 * class name as text.
 */
#include "modes/forklift/forklift.h"
#include "modes/forklift/gamemanagerForklift.h"
#include "modes/forklift/playerscriptForklift.h"
#include "platform/core/registry.h"

namespace game {

void register_forklift_components(platform::Registry& r) {
    r.add<gamemanagerForklift>("gamemanagerForklift");
    r.add<forklift>("forklift");
    r.add<playerscriptForklift>("playerscriptForklift");
}

}  // namespace game
