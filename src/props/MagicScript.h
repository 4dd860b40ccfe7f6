#pragma once
// A trigger that reveals something (the way on, a hint) when the player's vehicle reaches it.
// It never hides anything and stays armed.
#include "platform/core/registry.h"

namespace game {

class MagicScript : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<MagicScript>& t);

    platform::ObjectRef magic;

    void on_trigger_enter(platform::ObjectRef other) override;
};

}  // namespace game
