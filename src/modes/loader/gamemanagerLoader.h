#pragma once
// The loader mode's manager. For now it carries only the flags that send the player back to the
// menu's level or mode panel; the mode itself grows around them.
#include "platform/core/registry.h"

namespace game {

class gamemanagerLoader : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<gamemanagerLoader>& t);

    // Set before returning to the menu; the menu opens the matching panel and clears them.
    static bool levelpanelL;
    static bool modepanelL;
};

}  // namespace game
