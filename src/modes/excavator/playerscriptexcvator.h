#pragma once
// The driven vehicle's mission triggers in the excavator scene: the coin balance on screen,
// coins worth 20, and the finish point that ends a driving mission with the level reward.
#include "modes/common/mode_common.h"
#include "platform/core/assets.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class playerscriptexcvator : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<playerscriptexcvator>& t);
    void update() override;
    void on_trigger_enter(platform::ObjectRef other) override;

    platform::ObjectRef finishcam;
    platform::ObjectRef congratspanel;
    platform::ObjectRef completepanel;
    platform::ObjectRef animcoin;
    platform::MaterialRef green;
    platform::Ref<platform::Text> coinss;

    platform::Sequence coincall();
    platform::Sequence completecall();

private:
    common::CoinPurse coin_purse_;
    bool finish_reached_ = false;
};

}  // namespace game
