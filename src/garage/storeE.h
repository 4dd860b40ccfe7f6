#pragma once
// The excavator garage's store.
#include "garage/vehicle_store.h"

namespace game {

class storeE : public VehicleStore {
public:
    static void describe(platform::ComponentTypeBuilder<storeE>& t);
    storeE();

    // The excavator paint scheme on show here and used in play, 0..2.
    static int E;

    void Selectloader() { show_scheme(); }
};

}  // namespace game
