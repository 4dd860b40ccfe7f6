#include "modes/excavator/gamemanagerExcvator.h"

namespace game {

using namespace platform;

bool gamemanagerExcvator::levelpanelE = false;
bool gamemanagerExcvator::modepanelE = false;

void gamemanagerExcvator::describe(ComponentTypeBuilder<gamemanagerExcvator>& t) {
    t.static_field("levelpanelE", &gamemanagerExcvator::levelpanelE);
    t.static_field("modepanelE", &gamemanagerExcvator::modepanelE);
}

}  // namespace game
