#include "state/savenotice.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace game {

using namespace platform;

void savenotice::describe(ComponentTypeBuilder<savenotice>& t) {
    t.field("label", &savenotice::label)
        .field("damage", &savenotice::damage)
        .field("damageSeconds", &savenotice::damageSeconds);
}

void savenotice::update() {
    // The store hands the damage out once, so the line comes up in the first menu only.
    if (damage && prefs().take_damage_notice()) damage_left_ = damageSeconds;
    damage_left_ = std::max(0.0f, damage_left_ - time().unscaled_delta_time());
    const char* say = prefs().busy()           ? kBusy
                      : prefs().save_failing() ? kSaveFailed
                      : damage_left_ > 0       ? kDamaged
                                               : nullptr;
    if (!say) {
        label.object().hide();
        return;
    }
    label->set_text(say);
    label.object().show();
}

}  // namespace game
