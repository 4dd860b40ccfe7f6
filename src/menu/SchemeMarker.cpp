#include "menu/SchemeMarker.h"

#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"

namespace game {

using namespace platform;

void SchemeMarker::describe(ComponentTypeBuilder<SchemeMarker>& t) {
    t.field("arrows", &SchemeMarker::arrows).field("steering", &SchemeMarker::steering);
}

void SchemeMarker::start() {
    // The package knows arrows (0) and the steering wheel (2); anything else is drawn as arrows.
    const bool wheel = vehicles().mobile_control_scheme() == 2;
    steering.set_active(wheel);
    arrows.set_active(!wheel);
}

}  // namespace game
