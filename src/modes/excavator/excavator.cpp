/*
 * Turns held tool buttons into arm and swing movement and runs the sand missions from trigger
 * contacts. The button handlers set static flags, and each update first clears those that have met
 * a bound, then turns the parts whose flags remain. Touching a pick-up volume loads the bucket and
 * opens the matching drop; touching that drop empties the bucket and starts a named sequence. The
 * sequences then open the next pick-up, hand over to the truck or end the level, reaching the
 * panels through `gamemanagerExcvator::getvarrr`, which the manager's start must have set by then.
 */
#include "modes/excavator/excavator.h"

#include "modes/common/level_flow.h"
#include "modes/common/mode_common.h"
#include "modes/excavator/gamemanagerExcvator.h"
#include "platform/core/animation.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "state/handoff.h"

namespace game {

using namespace platform;

bool excavator::down = false;
bool excavator::up = false;
bool excavator::inn = false;
bool excavator::outt = false;
bool excavator::right = false;
bool excavator::left = false;
bool excavator::bucketin = false;
bool excavator::bucketout = false;

void excavator::describe(ComponentTypeBuilder<excavator>& t) {
    t.field("sanddropp1", &excavator::sanddropp1)
        .field("sanddropp2", &excavator::sanddropp2)
        .field("movingspeed", &excavator::movingspeed)
        .field("bucketmove", &excavator::bucketmove)
        .field("upperarm", &excavator::upperarm)
        .field("lowerarm", &excavator::lowerarm)
        .field("bucket", &excavator::bucket)
        .field("body", &excavator::body)
        .field("excavtorbtns", &excavator::excavtorbtns)
        .field("gameplaybtns", &excavator::gameplaybtns);
    t.handler("upperarmuptrue", &excavator::upperarmuptrue)
        .handler("upperarmupfalse", &excavator::upperarmupfalse)
        .handler("upperarmdowntrue", &excavator::upperarmdowntrue)
        .handler("upperarmdownfalse", &excavator::upperarmdownfalse)
        .handler("innerarmintrue", &excavator::innerarmintrue)
        .handler("innerarminfalse", &excavator::innerarminfalse)
        .handler("innerarmouttrue", &excavator::innerarmouttrue)
        .handler("innerarmoutfalse", &excavator::innerarmoutfalse)
        .handler("bucketintrue", &excavator::bucketintrue)
        .handler("bucketinfalse", &excavator::bucketinfalse)
        .handler("bucketouttrue", &excavator::bucketouttrue)
        .handler("bucketoutfalse", &excavator::bucketoutfalse)
        .handler("bodyrotaterighttrue", &excavator::bodyrotaterighttrue)
        .handler("bodyrotaterightfalse", &excavator::bodyrotaterightfalse)
        .handler("bodyrotatelefttrue", &excavator::bodyrotatelefttrue)
        .handler("bodyrotateleftfalse", &excavator::bodyrotateleftfalse);
    // These names are the strings that on_trigger_enter and dropsand2 pass to start_sequence, so a
    // rename has to be made in both places. `dump` is not listed because it takes an argument and
    // is awaited directly.
    t.sequence("dropsand1", &excavator::dropsand1)
        .sequence("dropsand2", &excavator::dropsand2)
        .sequence("completecall", &excavator::completecall);
    t.static_field("down", &excavator::down)
        .static_field("up", &excavator::up)
        .static_field("inn", &excavator::inn)
        .static_field("outt", &excavator::outt)
        .static_field("right", &excavator::right)
        .static_field("left", &excavator::left)
        .static_field("bucketin", &excavator::bucketin)
        .static_field("bucketout", &excavator::bucketout);
}

void excavator::clear_flags() {
    right = false;
    left = false;
    up = false;
    down = false;
    inn = false;
    outt = false;
    bucketin = false;
    bucketout = false;
}

// A button still held when the last scene was left must not move a part here by itself.
void excavator::start() { clear_flags(); }

// Undoing the chassis rotation first leaves only the part's own turn: with chassis and part both
// yawed 90 degrees the result is the identity. For a pure turn by an angle about y, the y
// component is the sine of half that angle, so 0.7071 stands for about 90 degrees.
Quat excavator::relative_rotation(const ObjectRef& part) const {
    return glm::inverse(object().rotation()) * part.rotation();
}

void excavator::update() {
    // Bounds first: a flag cleared here moves nothing this frame.
    const Quat swing = relative_rotation(body);
    const Quat boom = relative_rotation(upperarm);
    const bool loaded = load().active_in_hierarchy();
    // A cleared flag stays off until the button handler sets it again, so holding the button on at
    // a bound does not creep further. The test runs before the turn, so a part can pass its bound
    // by up to one frame's step.
    if (static_cast<double>(swing.y) <= kSwingLeftBound) left = false;
    if (static_cast<double>(swing.y) >= kSwingRightBound) right = false;
    // With sand in the bucket the swing stops earlier: at y = 0.8 a loaded excavator stops turning
    // right, while an empty one goes on to 0.9003815. The boom's lower bound applies only when
    // loaded.
    if (loaded && static_cast<double>(swing.y) >= kSwingRightLoadedBound) right = false;
    if (loaded && static_cast<double>(boom.x) <= kBoomDownLoadedBound) down = false;

    // Each part turns about its own local y axis.
    const float dt = time().delta_time();
    // Scaling by the frame time keeps the speed independent of the frame rate: 30 degrees per
    // second over a 0.02 s frame is a step of 0.6 degrees.
    const float step = movingspeed * dt;
    const float bucket_step = bucketmove * dt;
    // The tests are independent, not else branches, so several parts can move in one frame, and
    // opposite buttons held together cancel out.
    if (up) upperarm.rotate_local({0, -step, 0});
    if (down) upperarm.rotate_local({0, step, 0});
    if (inn) lowerarm.rotate_local({0, step, 0});
    if (outt) lowerarm.rotate_local({0, -step, 0});
    if (bucketin) bucket.rotate_local({0, bucket_step, 0});
    if (bucketout) bucket.rotate_local({0, -bucket_step, 0});
    if (right) body.rotate_local({0, step, 0});
    if (left) body.rotate_local({0, -step, 0});
}

// Volumes are told apart by object name alone; other names do nothing. The two-load chain runs
// sand1pick, sand1drop, sand2pick, sand2drop, where dropsand1 enables the third step's collider.
// The sand3 pair stands alone and ends the level without a dump.
void excavator::on_trigger_enter(ObjectRef other) {
    const std::string& name = other.name();
    const Scene& s = scene();
    // The two pick-ups of the two-load chain differ only in the drop they open.
    auto pick_up = [&](const char* drop_name) {
        other.hide();
        load().show();
        const ObjectRef drop = s.find_active(drop_name);
        drop.get<BoxCollider>()->set_enabled(true);
        drop.child(1).show();
    };
    if (name == "sand1pick") {
        pick_up("sand1drop");
    } else if (name == "sand1drop") {
        // Kept in a field because a sequence started by name receives no argument; dropsand1 reads
        // it from here.
        sanddropp1 = other;
        excavtorbtns.hide();
        load().hide();
        other.child(1).hide();
        bucket.get<Animation>()->set_enabled(true);
        other.get<BoxCollider>()->set_enabled(false);
        // The buttons have just been hidden, so a release cannot be counted on to clear a held
        // flag; left set, it would keep turning a part during the dump.
        clear_flags();
        start_sequence("dropsand1");
    } else if (name == "sand2pick") {
        pick_up("sand2drop");
    } else if (name == "sand2drop") {
        sanddropp2 = other;
        excavtorbtns.hide();
        other.get<BoxCollider>()->set_enabled(false);
        // Showing the bucket again starts its dump movement from the beginning.
        bucket.hide();
        bucket.show();
        bucket.get<Animation>()->set_enabled(true);
        load().hide();
        other.child(1).hide();
        clear_flags();
        start_sequence("dropsand2");
    } else if (name == "sand3pick") {
        other.hide();
        load().show();
        const ObjectRef drop = s.find_active("sand3drop");
        drop.child(1).show();
        drop.get<BoxCollider>()->set_enabled(true);
    } else if (name == "sand3drop") {
        other.get<BoxCollider>()->set_enabled(false);
        other.child(0).show();
        load().hide();
        s.find_active("sand3drop").child(1).hide();
        start_sequence("completecall");
    }
}

// Timeline from the start: at 2 s the falling sand appears, at 5 s the heap at the drop replaces
// it, and at 7 s the bucket's animation is switched off. A caller awaiting this goes on only after
// that.
Sequence excavator::dump(ObjectRef drop) {
    co_await wait(2);
    bucket.child(2).show();
    co_await wait(3);
    drop.child(0).show();
    bucket.child(2).hide();
    co_await wait(2);
    bucket.get<Animation>()->set_enabled(false);
}

Sequence excavator::dropsand1() {
    co_await dump(sanddropp1);
    excavtorbtns.show();
    const ObjectRef next_pick = scene().find_active("sand2pick");
    next_pick.child(0).show();
    next_pick.get<BoxCollider>()->set_enabled(true);
}

Sequence excavator::dropsand2() {
    const Ref<gamemanagerExcvator>& m = gamemanagerExcvator::getvarrr;
    // Only levels 2 and 4 have a second load; both branches start with the same dump. The
    // level number cannot change while this runs (any change loads a new scene), so testing
    // it once for the dump and again for each ending keeps the branches' order.
    if (handoff::levelnoE != 2 && handoff::levelnoE != 4) co_return;
    co_await dump(sanddropp2);
    // On level 2 the tool buttons stay hidden from the drop on, since the level is over; only
    // dropsand1 brings them back.
    if (handoff::levelnoE == 2) start_sequence("completecall");
    if (handoff::levelnoE == 4) {
        // The loaded truck takes over; the black panel covers the change from digging to
        // driving.
        m->blackpanel.show();
        // The swap waits until the black panel has been up for a second, and the panel stays one
        // second more after the truck is shown and released to physics.
        co_await wait(1);
        m->levels[4].child(0).hide();
        m->players[0].show();
        m->players[0].get<Rigidbody>()->set_kinematic(false);
        gameplaybtns.show();
        co_await wait(1);
        m->blackpanel.hide();
        m->levels[4].child(1).hide();
    }
}

Sequence excavator::completecall() {
    // The sand missions end on the level manager's panels.
    const Ref<gamemanagerExcvator>& m = gamemanagerExcvator::getvarrr;
    // Hands back the shared sequence instead of awaiting it: congratulations after 0.5 s, the
    // complete panel at 3 s.
    return common::congratulate_then_complete(0.5f, m->congratspanel, m->completepanel);
}

}  // namespace game
