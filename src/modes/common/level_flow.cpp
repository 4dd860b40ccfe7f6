/*
 * Holds the steps that the modes share around a level: collecting coins, switching ad banners,
 * freezing bodies and moving between scenes. A coin is first counted in the purse by take_coin()
 * and paid later, singly by pay_coin() or together by pay_waiting_coins(). Scene changes leave
 * their request in a flag passed by reference, set before the main menu is loaded.
 */
#include "modes/common/level_flow.h"

#include "platform/physics/rigidbody.h"
#include "platform/render/particles.h"
#include "platform/runtime/engine.h"
#include "state/scenes.h"

namespace game::common {

using namespace platform;

namespace {

// Gold flecks thrown up and out from where the coin was, falling as they fade.
const ParticleStyle kCoinSparkle = [] {
    ParticleStyle s;
    s.life = 0.7f;
    s.speed = 2.6f;
    s.spread = 0.9f;
    s.start_size = 0.16f;
    s.end_size = 0.04f;
    s.start_color = {1.0f, 0.9f, 0.35f, 0.95f};
    s.end_color = {1.0f, 0.98f, 0.8f, 0};
    s.lift = -4;
    s.drag = 1.5f;
    return s;
}();
constexpr int kSparkleCount = 28;

}  // namespace

bool take_coin(const ObjectRef& coin, const ObjectRef& animcoin, CoinPurse& purse) {
    // A coin already on its way out is refused, so a second touch cannot count it twice.
    if (coin.is_being_destroyed()) return false;
    // The face the player sees, where there is one.
    const ObjectRef face = coin.child_count() > 0 ? coin.child(0) : coin;
    particles().emit(kCoinSparkle, face.position(), Vec3(0, 1, 0), kSparkleCount);
    coin.destroy();
    animcoin.show();
    purse.picked();
    return true;
}

void pay_coin(CoinPurse& purse, const ObjectRef& animcoin) {
    purse.pay_one(kCoinReward);
    animcoin.hide();
}

void pay_waiting_coins(const ObjectRef& vehicle, const ObjectRef& animcoin) {
    // Hidden before the null check, so the animation goes away even without a vehicle. The purses
    // are found by casting each component to CoinTaker.
    animcoin.hide();
    GameObject* o = vehicle.ptr();
    if (!o) return;
    for (auto& c : o->components())
        if (auto* taker = dynamic_cast<CoinTaker*>(c.get()))
            taker->coin_purse.pay_all_now(kCoinReward);
}

void show_all_banners() {
    ads().show_banner(Banner::TopRight);
    ads().show_banner(Banner::TopLeft);
    ads().show_banner(Banner::BottomLeftRect);
}

void hide_all_banners_if_present() {
    if (!ads().present()) return;
    ads().hide_banner(Banner::TopLeft);
    ads().hide_banner(Banner::TopRight);
    ads().hide_banner(Banner::BottomLeftRect);
}

void hide_top_banners_if_present() {
    if (!ads().present()) return;
    ads().hide_banner(Banner::TopLeft);
    ads().hide_banner(Banner::TopRight);
}

void set_kinematic(std::initializer_list<ObjectRef> bodies, bool on) {
    for (const ObjectRef& b : bodies) b.get<Rigidbody>()->set_kinematic(on);
}

void leave_to(const char* scene) {
    load_scene(scene);
    ads().hide_banner(Banner::BottomLeftRect);
}

void next_level(int& levelno, bool& modepanel, const char* gameplay_scene) {
    // Level 4 is the last: 3 becomes 4 and the gameplay scene loads, while 4 stays 4 and the menu
    // is asked for its mode panel.
    if (levelno == 4) {
        modepanel = true;
        load_scene(scenes::mainmenu);
    } else {
        ++levelno;
        load_scene(gameplay_scene);
    }
    ads().hide_banner(Banner::BottomLeftRect);
}

void level_list(bool& levelpanel) {
    levelpanel = true;
    leave_to(scenes::mainmenu);
}

// The references are taken by value because the coroutine outlives the call. With a first_wait of
// 1, congrats shows after 1 second and complete after 3.5.
platform::Sequence congratulate_then_complete(float first_wait, platform::ObjectRef congrats,
                                              platform::ObjectRef complete) {
    // A refused claim ends the sequence before anything is shown or paid.
    if (!claim_level_completion()) co_return;
    co_await platform::wait(first_wait);
    congrats.show();
    co_await platform::wait(2.5f);
    // Added before the panel is shown, so the reward is already counted when it opens.
    add_coins(kLevelReward);
    complete.show();
    congrats.hide();
}

}  // namespace game::common
