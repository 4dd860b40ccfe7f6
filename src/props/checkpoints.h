#pragma once
// A pickup on the player's route: it sounds and goes away when the player's vehicle touches it.
#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace game {

class checkpoints : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<checkpoints>& t);

    // Lives on another object, so the sound outlasts the pickup.
    platform::Ref<platform::AudioSource> coinsound;

    void start() override;
    void on_trigger_enter(platform::ObjectRef other) override;
};

}  // namespace game
