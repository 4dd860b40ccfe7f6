#include "modes/forklift/forklift.h"

#include "modes/forklift/gamemanagerForklift.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"

namespace game {

using namespace platform;

bool forklift::up = false;
bool forklift::down = false;

namespace {

using Step = forklift::StoneStep;

// The stone levels, one row a touch. Level 2 takes two loads of stones from the ground onto the
// trailer, level 4 two loads off the trailer down onto the ground; each touch hands a load to
// or from the fork, opens the next touch of its chain and moves the level's hints on, and the
// last one ends the level. Level 2's chain moves the hints of level 2's own object whatever
// level is played; level 4's those of the level played.
// clang-format off
constexpr Step kStoneSteps[] = {
    {.touched = "stones", .level = 2, .stop = true, .touched_hides = true, .fork_shows = 0,
     .next = "trailerstones", .next_shows = {1, -1}, .hints = {{{0, -1, true}}}},
    {.touched = "trailerstones", .level = 2, .touched_fills = true, .fork_hides = 0,
     .next = "stones1", .next_shows = {0, -1}, .hints = {{{0, -1, false}, {1, -1, true}}}},
    {.touched = "stones1", .level = 2, .stop = true, .touched_hides = true, .fork_shows = 0,
     .next = "trailerstones1", .next_shows = {1, -1}, .hints = {{{2, -1, true}, {1, -1, false}}}},
    {.touched = "trailerstones1", .level = 2, .touched_fills = true, .fork_hides = 0,
     .finishes = true},
    {.touched = "dropstonestrailer", .touched_hides = true, .fork_shows = 0,
     .fork_hides = 1, .hints = {{{0, -1, true}}}},
    {.touched = "dropstones", .stop = true, .touched_hides = true, .fork_shows = 1,
     .fork_hides = 0, .next = "dropstonestrailer1", .next_shows = {0, 1},
     .hints = {{{0, 0, true}, {0, 2, true}}}},
    {.touched = "dropstonestrailer1", .touched_hides = true, .fork_shows = 0,
     .fork_hides = 1, .hints = {{{1, -1, true}}}},
    {.touched = "dropstones1", .stop = true, .finishes = true, .brakes = true},
};
// clang-format on

}  // namespace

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
    const int n = handoff::levelnoF;
    if (n == 2 && fork.child(0).active_in_hierarchy() && height <= kLowestLoaded) down = false;
    if (n == 4 && fork.child(1).active_in_hierarchy() && height <= kLowestLoaded) down = false;
    const float step = movingspeed * time().delta_time();
    if (up) fork.translate_local({0, step, 0});
    if (down) fork.translate_local({0, -step, 0});
}

void forklift::on_trigger_enter(ObjectRef other) {
    const Ref<Rigidbody> body = get<Rigidbody>();
    const int n = handoff::levelnoF;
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

    for (const StoneStep& step : kStoneSteps)
        if (name == step.touched) {
            take_stone_step(step, other);
            return;
        }
}

void forklift::take_stone_step(const StoneStep& step, ObjectRef touched) {
    const Ref<Rigidbody> body = get<Rigidbody>();
    const int n = handoff::levelnoF;
    const ObjectRef level =
        gamemanagerForklift::variabless->levels[step.level < 0 ? n : step.level];
    // Setting the body kinematic and back drops its velocities: the load changes hands at rest.
    if (step.stop) body->set_kinematic(true);
    if (step.touched_hides) touched.hide();
    if (step.touched_fills) {
        touched.child(0).show();
        touched.child(1).hide();
        touched.get<BoxCollider>()->set_enabled(false);
    }
    if (step.fork_shows >= 0) fork.child(step.fork_shows).show();
    if (step.fork_hides >= 0) fork.child(step.fork_hides).hide();
    if (!step.next.empty()) {
        const ObjectRef next = scene().find_active(step.next);
        next.get<BoxCollider>()->set_enabled(true);
        for (int c : step.next_shows)
            if (c >= 0) next.child(c).show();
    }
    for (const StoneStep::Hint& h : step.hints) {
        if (h.child < 0) continue;
        const ObjectRef hint =
            h.below < 0 ? level.child(h.child) : level.child(h.child).child(h.below);
        hint.set_active(h.shown);
    }
    if (step.stop) body->set_kinematic(false);
    if (step.finishes) {
        finishcam.show();
        particles[n].show();
        if (step.brakes) body->set_drag(5);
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
