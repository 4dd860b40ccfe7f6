/*
 * Fits the common store to the forklift: its selection, ownership keys, level and banners, and the
 * names its fields and handlers are registered under.
 */
#include "garage/storeF.h"

#include "state/keys.h"
#include "state/scenes.h"

namespace game {

int storeF::F = 0;

namespace {
// The store keeps a reference to this, so it must outlive every storeF.
const StoreVariant kVariant{&storeF::F,
                            {nullptr, keys::forklift1, keys::forklift2},
                            scenes::gameplayForklift,
                            /*banners=*/true};
}  // namespace

storeF::storeF() : VehicleStore(kVariant) {}

void storeF::describe(platform::ComponentTypeBuilder<storeF>& t) {
    describe_store(t, "forkliftprice", "forklifter", "SelectForklift");
    t.static_field("F", &storeF::F);
}

}  // namespace game
