/*
 * Makes the three stores and the showroom camera known to the registry, each under its own class
 * name.
 */
#include "garage/RG_RotateAround.h"
#include "garage/storeE.h"
#include "garage/storeF.h"
#include "garage/storeL.h"
#include "platform/core/registry.h"

namespace game {

void register_garage_components(platform::Registry& r) {
    r.add<storeF>("storeF");
    r.add<storeL>("storeL");
    r.add<storeE>("storeE");
    r.add<RG_RotateAround>("RG_RotateAround");
}

}  // namespace game
