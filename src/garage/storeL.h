#pragma once
// The wheel loader garage's store.
#include "garage/vehicle_store.h"

namespace game {

class storeL : public VehicleStore {
public:
    static void describe(platform::ComponentTypeBuilder<storeL>& t);
    storeL();

    // The wheel loader paint scheme on show here and used in play, 0..2.
    static int L;

    void Selectloader() { show_scheme(); }
};

}  // namespace game
