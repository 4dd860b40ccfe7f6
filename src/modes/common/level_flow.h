#pragma once
// The flow pieces that every gameplay mode repeats with small differences: taking and paying
// coins, the banners of the pause and level-end screens, freezing bodies while paused, and the
// scene handlers of the pause and level-end panels. Each mode keeps its own order of steps and
// calls these for the steps themselves.
#include <initializer_list>

#include "modes/common/mode_common.h"
#include "platform/core/handles.h"
#include "platform/core/sequence.h"

namespace game::common {

// A component that takes coins for its vehicle keeps the rewards still waiting here, so that a
// level end which hides the vehicle (and with it every coin sequence on it) can pay them.
class CoinTaker {
public:
    virtual ~CoinTaker() = default;
    CoinPurse coin_purse;
};

// The coin row of a trigger table: removes the coin, shows the coin animation and counts the
// reward as waiting; the caller then starts its coin sequence. False, doing nothing, when the
// coin is already being removed: another component of the same vehicle took it this frame, and
// a coin pays once however many components see it.
bool take_coin(const platform::ObjectRef& coin, const platform::ObjectRef& animcoin,
               CoinPurse& purse);

// The end of a coin sequence: pays one waiting reward, unless a level end paid it already, and
// hides the coin animation.
void pay_coin(CoinPurse& purse, const platform::ObjectRef& animcoin);

// Pays the rewards still waiting on every coin-taking component of a vehicle and, like
// pay_coin, hides the coin animation. A level end calls it just before it hides the vehicle.
void pay_waiting_coins(const platform::ObjectRef& vehicle, const platform::ObjectRef& animcoin);

// The three banners of the pause and level-end screens: top-right, top-left, then the
// bottom-left rectangle.
void show_all_banners();
// If the advertising service exists: hides the top-left, the top-right and the bottom-left
// rectangle banner, in this order.
void hide_all_banners_if_present();
// If the advertising service exists: hides the top-left, then the top-right banner.
void hide_top_banners_if_present();

// Sets or clears the kinematic flag of each object's rigid body, in the order given.
void set_kinematic(std::initializer_list<platform::ObjectRef> bodies, bool on);

// A scene handler of the pause and level-end panels: requests the scene, then hides the
// bottom-left rectangle banner (the load happens after the handler returns).
void leave_to(const char* scene);
// `next`: after the last level (number 4) sets the mode-panel request and goes to the menu;
// otherwise moves the level number on and reloads the gameplay scene. Then the banner.
void next_level(int& levelno, bool& modepanel, const char* gameplay_scene);
// `levelss`: sets the level-panel request and goes to the menu. Then the banner.
void level_list(bool& levelpanel);

// The level-complete sequence that the mission triggers share: after `first_wait` the
// congratulations panel, 2.5 s later the level reward, the level-complete panel in its place.
// A level pays once per scene: started again in the same scene it does nothing at all.
platform::Sequence congratulate_then_complete(float first_wait, platform::ObjectRef congrats,
                                              platform::ObjectRef complete);

}  // namespace game::common
