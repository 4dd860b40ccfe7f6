#include "platform/core/registry.h"

namespace game {

void register_forklift_components(platform::Registry& r) { (void)r; }

}  // namespace game
