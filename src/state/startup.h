#pragma once
// The start-up chain: the splash scene, then "Loading" with its banners, then the menu.
#include "platform/core/registry.h"

namespace game {

class Splash : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<Splash>& t);
    void start() override;
    platform::Sequence MainMenucll();
};

class Loading : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<Loading>& t);
    void start() override;
    platform::Sequence MainMenucll();
};

}  // namespace game
