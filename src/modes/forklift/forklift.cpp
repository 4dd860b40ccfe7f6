#include "modes/forklift/forklift.h"

#include "menu/mainmenu.h"
#include "modes/forklift/gamemanagerForklift.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"

namespace game {

using namespace platform;

bool forklift::up = false;
bool forklift::down = false;

void forklift::describe(ComponentTypeBuilder<forklift>& t) {
    t.field("movingspeed", &forklift::movingspeed)
        .field("fork", &forklift::fork)
        .field("congratspanel", &forklift::congratspanel)
        .field("completepanel", &forklift::completepanel)
        .field("animcoin", &forklift::animcoin)
        .field("finishcam", &forklift::finishcam)
        .field("adloading", &forklift::adloading)
        .field("particles", &forklift::particles);
    t.static_field("up", &forklift::up).static_field("down", &forklift::down);
    t.field("coinss", &forklift::coinss);
    t.handler("forkuptrue", &forklift::forkuptrue)
        .handler("forkuptfalse", &forklift::forkuptfalse)
        .handler("forkdowntrue", &forklift::forkdowntrue)
        .handler("forkdownfalse", &forklift::forkdownfalse);
    t.sequence("completecall", &forklift::completecall).sequence("coincall", &forklift::coincall);
}

void forklift::forkuptrue() { up = true; }
void forklift::forkuptfalse() { up = false; }
void forklift::forkdowntrue() { down = true; }
void forklift::forkdownfalse() { down = false; }

void forklift::start() {
    // A fork button still held when the last scene was left has no release coming: without
    // this the fork would start moving on its own in the new scene.
    up = false;
    down = false;
    Ref<FollowCamera> cam = vehicles().active_camera();
    cam->distance = 18;
    cam->height = 8;
}

void forklift::update() {
    common::show_coins(coinss);
    const float height = fork.position().y;
    // The two outer limits compare the widened height against the constants as doubles.
    if (static_cast<double>(height) <= kLowest) down = false;
    if (static_cast<double>(height) >= kHighest) up = false;
    const int n = mainmenu::levelnoF;
    if (n == 2 && fork.child(0).active_in_hierarchy() && height <= kLowestLoaded) down = false;
    if (n == 4 && fork.child(1).active_in_hierarchy() && height <= kLowestLoaded) down = false;
    const float step = movingspeed * time().delta_time();
    if (up) fork.translate_local({0, step, 0});
    if (down) fork.translate_local({0, -step, 0});
}

void forklift::on_trigger_enter(ObjectRef other) {
    const Ref<Rigidbody> body = get<Rigidbody>();
    const Ref<gamemanagerForklift> manager = gamemanagerForklift::variabless;
    const int n = mainmenu::levelnoF;
    const std::string& name = other.name();

    if (other.compare_tag("trailereffect")) other.destroy();
    if (other.compare_tag("Finish")) {
        finishcam.show();
        particles[n].show();
        body->set_drag(5);
        other.destroy();
        start_sequence("completecall");
    }
    if (other.compare_tag("coin") && common::take_coin(other, animcoin, coin_purse))
        start_sequence("coincall");

    // Level 2: stones onto the fork, onto the trailer, the second load, onto the trailer again.
    if (name == "stones") {
        body->set_kinematic(true);
        other.hide();
        fork.child(0).show();
        const ObjectRef drop = scene().find_active("trailerstones");
        drop.get<BoxCollider>()->set_enabled(true);
        drop.child(1).show();
        manager->levels[2].child(0).show();
        body->set_kinematic(false);
    }
    if (name == "trailerstones") {
        other.child(0).show();
        other.child(1).hide();
        other.get<BoxCollider>()->set_enabled(false);
        fork.child(0).hide();
        const ObjectRef next = scene().find_active("stones1");
        next.get<BoxCollider>()->set_enabled(true);
        next.child(0).show();
        manager->levels[2].child(0).hide();
        manager->levels[2].child(1).show();
    }
    if (name == "stones1") {
        body->set_kinematic(true);
        other.hide();
        fork.child(0).show();
        const ObjectRef drop = scene().find_active("trailerstones1");
        drop.get<BoxCollider>()->set_enabled(true);
        drop.child(1).show();
        manager->levels[2].child(2).show();
        manager->levels[2].child(1).hide();
        body->set_kinematic(false);
    }
    if (name == "trailerstones1") {
        other.child(0).show();
        other.child(1).hide();
        other.get<BoxCollider>()->set_enabled(false);
        fork.child(0).hide();
        finishcam.show();
        particles[n].show();
        start_sequence("completecall");
    }

    // Level 4: a load off the trailer, set down, the second load, set down at the end.
    if (name == "dropstonestrailer") {
        fork.child(0).show();
        fork.child(1).hide();
        other.hide();
        manager->levels[n].child(0).show();
    }
    if (name == "dropstones") {
        other.hide();
        body->set_kinematic(true);
        body->set_kinematic(false);
        fork.child(0).hide();
        fork.child(1).show();
        manager->levels[n].child(0).child(0).show();
        manager->levels[n].child(0).child(2).show();
        const ObjectRef next = scene().find_active("dropstonestrailer1");
        next.child(0).show();
        next.child(1).show();
        next.get<BoxCollider>()->set_enabled(true);
    }
    if (name == "dropstonestrailer1") {
        fork.child(0).show();
        fork.child(1).hide();
        other.hide();
        manager->levels[n].child(1).show();
    }
    if (name == "dropstones1") {
        body->set_kinematic(true);
        body->set_kinematic(false);
        finishcam.show();
        particles[n].show();
        body->set_drag(5);
        start_sequence("completecall");
    }
}

Sequence forklift::completecall() {
    // A level pays once per scene: a second finish touch starts a sequence that does nothing.
    if (!common::claim_level_completion()) co_return;
    co_await wait(1.8f);
    congratspanel.show();
    co_await wait(2.5f);
    adloading.show();
    co_await wait(1.0f);
    adloading.hide();
    common::add_coins(common::kLevelReward);
    // Hiding the vehicle stops the coin sequences on it: what they still owe is paid now, and
    // the coin's "+20" goes with the payment rather than staying over the level-complete panel.
    common::pay_waiting_coins(object(), animcoin);
    // The label stops following the balance with the vehicle hidden; show the final sum.
    common::show_coins(coinss);
    object().hide();
    congratspanel.hide();
    completepanel.show();
    common::show_all_banners();
}

Sequence forklift::coincall() {
    co_await wait(1.5f);
    common::pay_coin(coin_purse, animcoin);
}

}  // namespace game
