#pragma once
// The forklift scene's level manager: sets up the level chosen in the menu (its content, its
// instruction panel, the paint, the truck and trailer), runs the pause, and serves the pause
// and level-end panels' buttons.
#include "platform/core/assets.h"
#include "platform/core/registry.h"

namespace game {

class gamemanagerForklift : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<gamemanagerForklift>& t);

    // The manager of the running forklift scene, for the forklift's own components.
    static platform::Ref<gamemanagerForklift> variabless;

    platform::ObjectRef blackpanel;
    platform::ObjectRef gamplaybtns;
    platform::ObjectRef pausepanel;
    platform::ObjectRef adloading;
    platform::RefList<platform::ObjectRef> instructionpanel;
    platform::RefList<platform::ObjectRef> levels;
    platform::RefList<platform::ObjectRef> trucks;
    platform::RefList<platform::ObjectRef> truckstartpos;
    platform::RefList<platform::ObjectRef> trailers;
    platform::RefList<platform::ObjectRef> trailerstartpos;
    platform::MaterialRef forkliftmat;
    platform::RefList<platform::MaterialRef> trailertexture;

    void start() override;

    void pausee();
    void resume();
    void replay();
    void home();
    void next();
    void levelss();

    platform::Sequence pausecll();

private:
    // Puts the truck and trailer on their start markers of level k.
    void place_truck_and_trailer(int k);
    // Shows the truck, then the trailer.
    void show_truck_and_trailer();
    // Gives the trailer's dressed part and its two sides one dressing.
    void dress_trailer(const platform::MaterialRef& m);
    // Sets (pause) or clears (resume) the kinematic flag of the level's moving bodies.
    void freeze(bool on);
};

}  // namespace game
