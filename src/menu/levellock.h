#pragma once
// Progress records made when a mode's level-complete panel is shown: the won level opens the
// next one, and the third level of the forklift and loader modes opens the next mode.
#include "platform/core/registry.h"

namespace game {

class levellockF : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<levellockF>& t);
    void on_enable() override;
};

class levellockL : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<levellockL>& t);
    void on_enable() override;
};

class levellockE : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<levellockE>& t);
    void on_enable() override;
};

}  // namespace game
