#pragma once
// The level-complete panel's Save replay button: keeps the run so far as a replay in the
// player's folder and says on its label whether that worked.
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class ReplaySave : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<ReplaySave>& t);
    void on_enable() override;
    void save();

    platform::Ref<platform::Text> label;
};

}  // namespace game
