/*
 * Fits the common store to the wheel loader, which runs without banners: its selection, ownership
 * keys and level, and the names its fields and handlers are registered under.
 */
#include "garage/storeL.h"

#include "state/keys.h"
#include "state/scenes.h"

namespace game {

// Static, so the choice is still there once the garage scene is gone.
int storeL::L = 0;

namespace {
const StoreVariant kVariant{&storeL::L,
                            {nullptr, keys::loader1, keys::loader2},
                            scenes::gameplayLoader,
                            /*banners=*/false};
}  // namespace

storeL::storeL() : VehicleStore(kVariant) {}

void storeL::describe(platform::ComponentTypeBuilder<storeL>& t) {
    describe_store(t, "loaderprice", "loaderr", "Selectloader");
    t.static_field("L", &storeL::L);
}

}  // namespace game
