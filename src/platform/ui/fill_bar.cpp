/*
 * Measures elapsed time from the moment of enabling and moves the fill's right anchor away from
 * its left by the elapsed share, on enabling and on each update.
 */
#include "platform/ui/fill_bar.h"

#include <algorithm>

#include "platform/core/registry.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace platform {

void FillBar::describe(ComponentTypeBuilder<FillBar>& t) {
    t.field("fill", &FillBar::fill)
        .field("seconds", &FillBar::seconds)
        .field("hide_when_full", &FillBar::hide_when_full);
}

float FillBar::fraction() const {
    // A wait of zero or less counts as over, which also avoids dividing by zero.
    if (seconds <= 0) return 1;
    const double f = (platform::time().time() - started_) / seconds;
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

void FillBar::on_enable() {
    started_ = platform::time().time();
    update();
}

void FillBar::update() {
    const float f = fraction();
    const Ref<RectTransform> rt = fill.get<RectTransform>();
    rt->anchor_max.x = rt->anchor_min.x + f;
    if (hide_when_full && f >= 1) object().hide();
}

}  // namespace platform
