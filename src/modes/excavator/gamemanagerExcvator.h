#pragma once
// The excavator scene's level manager: sets up the chosen level (its objects, instruction panel,
// vehicles and paint), owns the pause flow and the level-end buttons, and lets the excavator
// controller reach its panels, level roots and vehicles through `getvarrr`.
#include "platform/core/assets.h"
#include "platform/core/registry.h"

namespace game {

class gamemanagerExcvator : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<gamemanagerExcvator>& t);
    void start() override;

    // The manager of the running excavator scene; names the last one once the scene is left.
    static platform::Ref<gamemanagerExcvator> getvarrr;

    platform::ObjectRef pausepanel;
    platform::ObjectRef congratspanel;
    platform::ObjectRef completepanel;
    platform::ObjectRef blackpanel;
    platform::ObjectRef adloading;
    // 0: the dump truck, 1: the drivable excavator, 2: the truck it loads.
    platform::RefList<platform::ObjectRef> players;
    // By level number.
    platform::RefList<platform::ObjectRef> instructionpanel;
    platform::RefList<platform::ObjectRef> startpositions;
    platform::RefList<platform::ObjectRef> levels;
    platform::MaterialRef excvatormat;
    platform::MaterialRef truckmat;
    // By paint scheme.
    platform::RefList<platform::TextureRef> exvatortex;
    platform::RefList<platform::TextureRef> myTexturesjeep;

    void pausee();
    void resume();
    void replay();
    void home();
    void next();
    void levelss();

    platform::Sequence pausecll();

private:
    // Levels whose only vehicle is the dump truck (players[0]): bit N of 0x19 for N in 0..4.
    static bool freezes_truck(int n);
    void set_level_vehicles_kinematic(bool on);
};

}  // namespace game
