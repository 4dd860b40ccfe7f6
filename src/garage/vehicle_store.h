#pragma once
// The garage store: browses the three paint schemes of a mode's vehicle, sells the two paid
// ones for coins and starts the level with the scheme on show. storeF, storeL and storeE are
// this one design; each brings its own names and a variant saying what differs.
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

// What tells one garage from another.
struct StoreVariant {
    int* selection;              // the scheme on show, kept across scenes
    const char* bought_key[3];   // ownership key per scheme; scheme 0 is always owned
    const char* gameplay_scene;  // where the select button leads
    bool banners;                // the forklift and excavator garages run banners
};

class VehicleStore : public platform::Behaviour {
public:
    // Scene fields, in the order each store declares them (under its own names for the price
    // label and the vehicle array).
    platform::Ref<platform::Text> price;
    platform::Ref<platform::Text> coins;
    platform::ObjectRef SelectBtn;
    platform::ObjectRef Buy;
    platform::ObjectRef NoCoinsPanel;
    platform::RefList<platform::ObjectRef> vehicles;  // element i shows scheme i

    void start() override;
    void update() override;

    // Shows the scheme held by the selection (the show method of each store).
    void show_scheme();
    void NextFunction();
    void PreviousFunction();
    void BuyMethod();
    void selectt();
    void back();

    platform::Sequence loadingcall();

protected:
    explicit VehicleStore(const StoreVariant& v) : variant_(v) {}

    template <class T>
    static void describe_store(platform::ComponentTypeBuilder<T>& t, const char* price_field,
                               const char* vehicles_field, const char* show_method);

private:
    int& selection() const { return *variant_.selection; }
    const StoreVariant& variant_;
};

template <class T>
void VehicleStore::describe_store(platform::ComponentTypeBuilder<T>& t, const char* price_field,
                                  const char* vehicles_field, const char* show_method) {
    using platform::ObjectRef;
    using platform::Ref;
    using platform::RefList;
    using platform::Text;
    t.template field<Ref<Text>>(price_field, &VehicleStore::price)
        .template field<Ref<Text>>("coins", &VehicleStore::coins)
        .template field<ObjectRef>("SelectBtn", &VehicleStore::SelectBtn)
        .template field<ObjectRef>("Buy", &VehicleStore::Buy)
        .template field<ObjectRef>("NoCoinsPanel", &VehicleStore::NoCoinsPanel)
        .template field<RefList<ObjectRef>>(vehicles_field, &VehicleStore::vehicles)
        .handler(show_method, &T::show_scheme)
        .handler("NextFunction", &T::NextFunction)
        .handler("PreviousFunction", &T::PreviousFunction)
        .handler("BuyMethod", &T::BuyMethod)
        .handler("selectt", &T::selectt)
        .handler("back", &T::back)
        .sequence("loadingcall", &T::loadingcall);
}

}  // namespace game
