#include "modes/forklift/gamemanagerForklift.h"
#include "platform/core/registry.h"

namespace game {

void register_forklift_components(platform::Registry& r) {
    r.add<gamemanagerForklift>("gamemanagerForklift");
}

}  // namespace game
