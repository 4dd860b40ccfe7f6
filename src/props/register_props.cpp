/*
 * Adds the four prop classes to the registry it is given, each under a string that matches its
 * class name.
 */
#include "platform/core/registry.h"
#include "props/ArrowMove.h"
#include "props/MagicScript.h"
#include "props/checkpoints.h"
#include "props/crane.h"

namespace game {

void register_props_components(platform::Registry& r) {
    r.add<crane>("crane");
    r.add<checkpoints>("checkpoints");
    r.add<MagicScript>("MagicScript");
    r.add<ArrowMove>("ArrowMove");
}

}  // namespace game
