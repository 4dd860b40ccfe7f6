#pragma once
// The player's word on the progress file: while another copy of the game holds it (another
// process, or another browser tab), a line saying that this one does not save; while saving
// fails, a line saying that progress could not be saved; and, where `damage` is set (the main
// menu), once per app run a line saying that damaged progress was set aside or restored from
// its backup, or that the browser keeps nothing (site data blocked).
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class savenotice : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<savenotice>& t);
    void update() override;

    platform::Ref<platform::Text> label;  // shown while there is something to say
    bool damage = false;
    float damageSeconds = 6.0f;  // how long the damage line stays up

    static constexpr const char* kSaveFailed = "Progress could not be saved";
    static constexpr const char* kBusy = "The game is already running: this copy does not save";
    static constexpr const char* kDamaged =
        "Saved progress was damaged: what could be read was kept";
    static constexpr const char* kUnkept = "Progress will not be kept in this browser";
    static constexpr const char* kElsewhere =
        "The game is open in another tab: progress here is not saved";

private:
    float damage_left_ = 0;
    float unkept_left_ = 0;
};

}  // namespace game
