/*
 * Fills a registry with the platform's component classes and then the game's own, and offers one
 * shared registry built the same way. The subsystems' register functions are declared here
 * directly, and each one must also be called in register_game_components for its classes to be
 * listed.
 */
#include "state/register_game.h"

#include "modes/common/level_medals.h"
#include "platform/core/registry.h"
#include "platform/register_platform.h"
#include "state/savenotice.h"
#include "state/startup.h"

namespace game {

// Each subsystem lists its own classes next to them.
void register_menu_components(platform::Registry& r);
void register_garage_components(platform::Registry& r);
void register_forklift_components(platform::Registry& r);
void register_loader_components(platform::Registry& r);
void register_excavator_components(platform::Registry& r);
void register_props_components(platform::Registry& r);

void register_game_components(platform::Registry& r) {
    platform::register_platform_components(r);
    r.add<Splash>("Splash");
    r.add<Loading>("Loading");
    r.add<savenotice>("savenotice");
    r.add<LevelRun>("LevelRun");
    r.add<RunResult>("RunResult");
    register_menu_components(r);
    register_garage_components(r);
    register_forklift_components(r);
    register_loader_components(r);
    register_excavator_components(r);
    register_props_components(r);
}

platform::Registry& game_registry() {
    // The static's initialiser runs once, on the first call, even if threads race to it. The
    // registry is never deleted, so references to it stay valid during static destruction at exit.
    static platform::Registry* r = [] {
        auto* reg = new platform::Registry;
        register_game_components(*reg);
        return reg;
    }();
    return *r;
}

}  // namespace game
