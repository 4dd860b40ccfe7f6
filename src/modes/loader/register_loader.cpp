#include "modes/loader/gamemanagerLoader.h"
#include "platform/core/registry.h"

namespace game {

void register_loader_components(platform::Registry& r) {
    r.add<gamemanagerLoader>("gamemanagerLoader");
}

}  // namespace game
