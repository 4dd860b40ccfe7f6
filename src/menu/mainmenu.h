#pragma once
// The main menu: opens the panel a gameplay scene asked for, takes the lock overlays off what
// progress has opened, and sends a chosen level to its mode's garage.
#include <string>

#include "platform/core/registry.h"

namespace game {

class mainmenu : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<mainmenu>& t);
    void start() override;

    platform::ObjectRef menupanel;
    platform::ObjectRef modepanel;
    platform::ObjectRef levelpanellF;
    platform::ObjectRef levelpanellL;
    platform::ObjectRef levelpanellE;
    platform::ObjectRef loaderlockbtn;
    platform::ObjectRef excvatorlockbtn;
    // Element k-1 covers level number k of the mode; level 0 has no overlay.
    platform::RefList<platform::ObjectRef> lockbtnsF;
    platform::RefList<platform::ObjectRef> lockbtnsL;
    platform::RefList<platform::ObjectRef> lockbtnsE;

    void levelsF(int lvl);
    void levelsL(int lvl);
    void levelsE(int lvl);
    void steering();
    void arrows();
    void exit();
    void no();
    void yes();
    void openlinks(const std::string& link);

    platform::Sequence loadingcall();
    platform::Sequence loadingcallL();
    platform::Sequence loadingcallE();
};

}  // namespace game
