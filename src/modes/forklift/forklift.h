#pragma once
// The forklift's own controller: the held fork buttons with the fork's world-height limits, the
// coin label, and the mission objects the forklift itself answers to (the two stone chains, a
// "Finish"-tagged end, coins) with their level-complete and coin sequences.
#include "modes/common/level_flow.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class forklift : public platform::Behaviour, public common::CoinTaker {
public:
    static void describe(platform::ComponentTypeBuilder<forklift>& t);

    // Fork heights in world units: the lowest the fork goes, the highest, and the lowest while
    // a load sits on it in the stone levels.
    static constexpr double kLowest = -65.09596;
    static constexpr double kHighest = -59.30865;
    static constexpr float kLowestLoaded = -61.5f;

    float movingspeed = 0;
    platform::ObjectRef fork;
    platform::ObjectRef congratspanel;
    platform::ObjectRef completepanel;
    platform::ObjectRef animcoin;
    platform::ObjectRef finishcam;
    platform::ObjectRef adloading;
    platform::RefList<platform::ObjectRef> particles;
    // Held fork buttons; they outlive the scene like every control flag.
    static bool up;
    static bool down;
    platform::Ref<platform::Text> coinss;

    void forkuptrue();
    void forkuptfalse();
    void forkdowntrue();
    void forkdownfalse();

    void start() override;
    void update() override;
    void on_trigger_enter(platform::ObjectRef other) override;

    platform::Sequence completecall();
    platform::Sequence coincall();
};

}  // namespace game
