/*
 * Fits the common store to the excavator: its selection, ownership keys, level and banners, and
 * the names its fields and handlers are registered under.
 */
#include "garage/storeE.h"

#include "state/keys.h"
#include "state/scenes.h"

namespace game {

int storeE::E = 0;

namespace {
// Scheme 0 needs no key because it counts as owned without a lookup.
const StoreVariant kVariant{&storeE::E,
                            {nullptr, keys::excvator1, keys::excvator2},
                            scenes::gameplayExcvator,
                            /*banners=*/true};
}  // namespace

storeE::storeE() : VehicleStore(kVariant) {}

void storeE::describe(platform::ComponentTypeBuilder<storeE>& t) {
    describe_store(t, "excvatorprice", "excvatorr", "Selectloader");
    t.static_field("E", &storeE::E);
}

}  // namespace game
