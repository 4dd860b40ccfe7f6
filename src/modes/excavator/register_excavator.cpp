#include "platform/core/registry.h"

namespace game {

void register_excavator_components(platform::Registry& r) { (void)r; }

}  // namespace game
