/*
 * Puts the loader mode's manager, wheel loader and mission triggers into the given registry, each
 * under its class name.
 */
#include "modes/loader/gamemanagerLoader.h"
#include "modes/loader/playerscriptLoader.h"
#include "modes/loader/wheelloader.h"
#include "platform/core/registry.h"

namespace game {

void register_loader_components(platform::Registry& r) {
    r.add<gamemanagerLoader>("gamemanagerLoader");
    r.add<wheelloader>("wheelloader");
    r.add<playerscriptLoader>("playerscriptLoader");
}

}  // namespace game
