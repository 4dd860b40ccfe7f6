/*
 * Enters the menu's component classes in the given registry, each under a string equal to its
 * class name. One header may bring several of them: OptionsPanel.h declares five.
 */
#include "menu/AudioSystem.h"
#include "menu/AutoTypeText.h"
#include "menu/MedalBadges.h"
#include "menu/OptionsPanel.h"
#include "menu/ReplaySave.h"
#include "menu/SchemeMarker.h"
#include "menu/SchemePicture.h"
#include "menu/levellock.h"
#include "menu/mainmenu.h"
#include "platform/core/registry.h"

namespace game {

// The string is separate from the class, so renaming a class leaves its registered name unchanged
// and the compiler reports no mismatch.
void register_menu_components(platform::Registry& r) {
    r.add<mainmenu>("mainmenu");
    r.add<levellockF>("levellockF");
    r.add<levellockL>("levellockL");
    r.add<levellockE>("levellockE");
    r.add<AudioSystem>("AudioSystem");
    r.add<AudioSystemSet>("AudioSystemSet");
    r.add<AutoTypeText>("AutoTypeText");
    r.add<SchemeMarker>("SchemeMarker");
    r.add<ReplaySave>("ReplaySave");
    r.add<LevelMedal>("LevelMedal");
    r.add<ModeMedals>("ModeMedals");
    r.add<SchemePicture>("SchemePicture");
    r.add<GhostOption>("GhostOption");
    r.add<OptionsPanel>("OptionsPanel");
    r.add<BindingRow>("BindingRow");
    r.add<CameraChoice>("CameraChoice");
    r.add<HandedLayout>("HandedLayout");
    r.add<BoundKeys>("BoundKeys");
}

}  // namespace game
