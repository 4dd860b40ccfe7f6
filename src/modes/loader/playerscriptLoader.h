#pragma once
// The loader mode's mission triggers, on each vehicle the player drives: barrier gates, coins,
// the finish, the stone pick-ups and the loading and unloading points; and the coin label.
#include "modes/common/level_flow.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class playerscriptLoader : public platform::Behaviour, public common::CoinTaker {
public:
    static void describe(platform::ComponentTypeBuilder<playerscriptLoader>& t);

    platform::ObjectRef finishcam;
    platform::ObjectRef animcoin;
    platform::ObjectRef congratspanel;
    platform::ObjectRef completepanel;
    platform::MaterialRef green;
    platform::Ref<platform::Text> coinss;

    // Set at a loading or unloading point; the loader's bucket cycle runs while it is set.
    static bool throughstones;

    void start() override;
    void update() override;
    void on_trigger_enter(platform::ObjectRef other) override;
    void on_trigger_exit(platform::ObjectRef other) override;

private:
    platform::Sequence coincall();
    platform::Sequence completecall();
    platform::Sequence loaderdraggg();
    platform::Sequence loaderfinishh();
    // The tail shared by both level ends: the congratulations, then the reward and the
    // level-complete panel.
    platform::Sequence finish_level(float first_wait);
};

}  // namespace game
