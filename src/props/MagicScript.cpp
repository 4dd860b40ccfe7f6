/*
 * Shows the object in `magic` each time something tagged "Player" enters the trigger; other
 * objects are ignored.
 */
#include "props/MagicScript.h"

namespace game {

using namespace platform;

void MagicScript::describe(ComponentTypeBuilder<MagicScript>& t) {
    t.field("magic", &MagicScript::magic);
}

void MagicScript::on_trigger_enter(ObjectRef other) {
    if (other.compare_tag("Player")) magic.show();
}

}  // namespace game
