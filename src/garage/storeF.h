#pragma once
// The forklift garage's store.
#include "garage/vehicle_store.h"

namespace game {

class storeF : public VehicleStore {
public:
    static void describe(platform::ComponentTypeBuilder<storeF>& t);
    storeF();

    // The forklift paint scheme on show here and used in play, 0..2.
    static int F;

    void SelectForklift() { show_scheme(); }
};

}  // namespace game
