#include "state/register_game.h"

#include "platform/core/registry.h"
#include "platform/register_platform.h"
#include "state/startup.h"

namespace game {

void register_game_components(platform::Registry& r) {
    platform::register_platform_components(r);
    r.add<Splash>("Splash");
    r.add<Loading>("Loading");
}

}  // namespace game
