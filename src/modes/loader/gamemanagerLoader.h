#pragma once
// The loader mode's level manager: sets up the chosen level, paints both vehicles, places the
// one the level is driven with, and runs the pause and the level-end buttons.
#include "platform/core/registry.h"

namespace game {

class gamemanagerLoader : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<gamemanagerLoader>& t);

    // The manager of the running loader scene; the controller and the mission triggers reach
    // the level through it.
    static platform::Ref<gamemanagerLoader> getvar;

    platform::ObjectRef loader;
    platform::ObjectRef truck;
    platform::ObjectRef gamplaybtns;
    platform::ObjectRef loaderbtns;
    platform::ObjectRef pausepanel;
    platform::ObjectRef fillbar1;
    platform::ObjectRef fillbar2;
    platform::ObjectRef adloading;
    platform::RefList<platform::ObjectRef> levels;
    platform::RefList<platform::ObjectRef> instructionpanel;
    platform::RefList<platform::ObjectRef> startpos;
    platform::MaterialRef loadermat;
    platform::MaterialRef truckmat;
    platform::RefList<platform::TextureRef> loadertex;
    platform::RefList<platform::TextureRef> myTexturesjeep;

    void start() override;

    void pausee();
    void resume();
    void replay();
    void home();
    void next();
    void levelss();

private:
    platform::Sequence pausecll();
    // The bodies a pause freezes: both vehicles and the one body of the first level's content,
    // whatever level is on.
    void set_frozen(bool frozen);
};

}  // namespace game
