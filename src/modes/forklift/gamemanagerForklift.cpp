#include "modes/forklift/gamemanagerForklift.h"

namespace game {

using namespace platform;

bool gamemanagerForklift::levelpanelF = false;
bool gamemanagerForklift::modepanelF = false;

void gamemanagerForklift::describe(ComponentTypeBuilder<gamemanagerForklift>& t) {
    t.static_field("levelpanelF", &gamemanagerForklift::levelpanelF);
    t.static_field("modepanelF", &gamemanagerForklift::modepanelF);
}

}  // namespace game
