#pragma once
// A bar that fills over a wait: each time it is shown, its fill object's width runs from empty
// to its full box over `seconds` of scaled time, so the player sees how much of the wait is
// left. With `hide_when_full` the bar goes away once the wait is over.
#include "platform/core/behaviour.h"
#include "platform/core/handles.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

class FillBar : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<FillBar>& t);
    ObjectRef fill;  // stretched over its parent; its right anchor follows the wait
    float seconds = 1;
    bool hide_when_full = false;
    // How much of the wait has passed, 0..1.
    float fraction() const;

    void on_enable() override;
    void update() override;

private:
    double started_ = 0;
};

}  // namespace platform
