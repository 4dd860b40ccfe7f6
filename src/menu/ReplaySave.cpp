#include "menu/ReplaySave.h"

#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

void ReplaySave::describe(ComponentTypeBuilder<ReplaySave>& t) {
    t.field("label", &ReplaySave::label).handler("save", &ReplaySave::save);
}

// Each time the panel opens, the button offers a new save.
void ReplaySave::on_enable() { label->set_text("Save replay"); }

void ReplaySave::save() {
    // A run that keeps no recording (a replay being watched) has nothing to save.
    label->set_text(app().save_replay().empty() ? "Not saved" : "Replay saved");
}

}  // namespace game
