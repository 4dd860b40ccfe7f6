#include "props/ArrowMove.h"

#include "platform/runtime/engine.h"

namespace game {

using namespace platform;

void ArrowMove::describe(ComponentTypeBuilder<ArrowMove>& t) {
    t.field("Arrowone", &ArrowMove::Arrowone)
        .field("Arrotwo", &ArrowMove::Arrotwo)
        .field("Arrowthree", &ArrowMove::Arrowthree)
        .field("Speed", &ArrowMove::Speed);
    t.sequence("Arrowmoving", &ArrowMove::Arrowmoving);
}

void ArrowMove::start() { start_sequence("Arrowmoving"); }

Sequence ArrowMove::Arrowmoving() {
    // One sequence runs the whole cycle, so a level with guide arrows makes no new coroutine
    // every few seconds; hiding the arrows' object still ends it for good.
    for (;;) {
        co_await platform::wait(Speed);
        Arrowone.show();
        Arrotwo.hide();
        Arrowthree.hide();
        co_await platform::wait(Speed);
        Arrowone.hide();
        Arrotwo.show();
        Arrowthree.hide();
        co_await platform::wait(Speed);
        Arrowone.hide();
        Arrotwo.hide();
        Arrowthree.show();
    }
}

}  // namespace game
