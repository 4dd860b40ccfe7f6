#include "modes/loader/gamemanagerLoader.h"

namespace game {

using namespace platform;

bool gamemanagerLoader::levelpanelL = false;
bool gamemanagerLoader::modepanelL = false;

void gamemanagerLoader::describe(ComponentTypeBuilder<gamemanagerLoader>& t) {
    t.static_field("levelpanelL", &gamemanagerLoader::levelpanelL);
    t.static_field("modepanelL", &gamemanagerLoader::modepanelL);
}

}  // namespace game
