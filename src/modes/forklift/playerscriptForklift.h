#pragma once
// The forklift's mission points: a pick-up and a drop-off point (each followed by a short black
// cut that rearranges the level and sends the truck away), the "finish" point that wins the
// level, and coins; and the coin label every frame.
#include "modes/common/level_flow.h"
#include "platform/core/assets.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class playerscriptForklift : public platform::Behaviour, public common::CoinTaker {
public:
    static void describe(platform::ComponentTypeBuilder<playerscriptForklift>& t);

    // The last one created; kept for other code to reach it.
    static platform::Ref<playerscriptForklift> Instance;

    platform::ObjectRef player;
    platform::ObjectRef finishcam;
    platform::ObjectRef congratspanel;
    platform::ObjectRef completepanel;
    platform::ObjectRef animcoin;
    platform::RefList<platform::ObjectRef> particles;
    platform::MaterialRef green;
    platform::Ref<platform::Text> coinss;

    void start() override;
    void update() override;
    void on_trigger_enter(platform::ObjectRef other) override;

    platform::Sequence coincall();
    platform::Sequence pickforkliftcall();
    platform::Sequence dropforkliftcall();
    platform::Sequence completecall();

private:
    // The pick-up or drop-off point touched last.
    platform::ObjectRef pick;
};

}  // namespace game
