#include "state/savenotice.h"

#include <algorithm>

#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

void savenotice::describe(ComponentTypeBuilder<savenotice>& t) {
    t.field("label", &savenotice::label)
        .field("damage", &savenotice::damage)
        .field("damageSeconds", &savenotice::damageSeconds);
}

void savenotice::update() {
    // The store hands each of these out once, so the line comes up in the first menu only.
    if (damage && prefs().take_damage_notice()) damage_left_ = damageSeconds;
    if (damage && prefs().take_unkept_notice()) unkept_left_ = damageSeconds;
    const float dt = time().unscaled_delta_time();
    damage_left_ = std::max(0.0f, damage_left_ - dt);
    // The damage line first, then the other.
    if (damage_left_ <= 0) unkept_left_ = std::max(0.0f, unkept_left_ - dt);
    using HostCopy = platform::Prefs::HostCopy;
    const char* say = prefs().busy()                               ? kBusy
                      : prefs().save_failing()                     ? kSaveFailed
                      : prefs().host_copy() == HostCopy::Elsewhere ? kElsewhere
                      : damage_left_ > 0                           ? kDamaged
                      : unkept_left_ > 0                           ? kUnkept
                                                                   : nullptr;
    if (!say) {
        label.object().hide();
        return;
    }
    label->set_text(say);
    label.object().show();
}

}  // namespace game
