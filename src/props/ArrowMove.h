#pragma once
// Three guide arrows shown one at a time, each for `Speed` seconds, in an endless cycle that
// begins once the level has run for `Speed` seconds.
#include "platform/core/registry.h"

namespace game {

class ArrowMove : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<ArrowMove>& t);

    platform::ObjectRef Arrowone;
    platform::ObjectRef Arrotwo;
    platform::ObjectRef Arrowthree;
    float Speed = 0;

    void start() override;
    platform::Sequence Arrowmoving();
};

}  // namespace game
