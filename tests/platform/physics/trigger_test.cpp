// Mission triggers fire from these events: one enter and one exit per pair of volume and body,
// however many colliders the body has, delivered to both sides, and silence from volumes that
// were hidden or disabled.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../engine_fixture.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace platform_test {
namespace {

using namespace platform;
using Lines = std::vector<std::string>;

// The truck's volume is two boxes, cab and bed, on child objects; it carries its own sensor.
constexpr const char* kScene = R"({"objects": [
  {"name": "truck", "tag": "Player", "position": [10, 0, 0],
   "components": [{"type": "Probe"}, {"type": "Rigidbody", "use_gravity": false}],
   "children": [
     {"name": "cab", "components": [{"type": "Probe"}, {"type": "BoxCollider"}]},
     {"name": "bed", "position": [0, 0, -1.5], "components": [{"type": "Probe"}, {"type": "BoxCollider"}]},
     {"name": "sensor", "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "size": [3, 3, 3]}]}]},
  {"name": "zone", "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]}]},
  {"name": "zone2", "position": [0, 0, 0.5], "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true}]},
  {"name": "bedzone", "position": [0, 0, 30], "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2], "senses": "bed"}]},
  {"name": "slab", "position": [0, 0, -50], "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "size": [4, 2, 0.5]}]},
  {"name": "dot", "position": [0, 0, -70], "components": [{"type": "Probe"}, {"type": "Rigidbody", "use_gravity": false}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]},
  {"name": "late", "active": false, "position": [0, 0, -90], "components": [{"type": "Rigidbody", "use_gravity": false}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}
]})";

// Each test gets a freshly loaded scene with the truck ten units away from the volumes at the
// origin. Calls go to the engine, the frame delivers events into the journal, and events() reads
// them back, so a frame has to run between a change and its check.
class PhysicsTrigger : public EngineTest {
protected:
    PhysicsTrigger() {
        load(kScene);
        frames(2);
        // zone2 overlaps zone, so a truck at the origin would enter both. Hiding it leaves a
        // single pair to reason about; the one test that wants two volumes shows it again.
        find("zone2").hide();
        // Drops whatever loading, the first two frames and the hide have logged, so the first
        // events() call starts from nothing.
        journal().clear();
    }
    // Enter and exit events since the last call.
    Lines events() {
        Lines out;
        for (auto& e : journal())
            if (e.find(".enter(") != std::string::npos || e.find(".exit(") != std::string::npos)
                out.push_back(e);
        // Clearing makes every result a difference from the previous call. Tests also call
        // events() and ignore the result, just to throw away what a setup move caused.
        journal().clear();
        return out;
    }
    // The frame after the move gives physics the chance to notice the new place; without it the
    // journal would still describe the old one.
    void move_truck(Vec3 p) {
        find("truck").set_position(p);
        frames(1);
    }
};

TEST_F(PhysicsTrigger, ABodyEntersAndLeavesOncePerVolumeWhateverItsColliders) {
    // The rows build on each other, since each starts where the last one left the truck. In "only
    // the bed in" the truck is at z 2.5, so the bed's centre is at 2.5 - 1.5 = 1, on the zone's
    // face: one collider has left, the other still holds the pair, and no event may come.
    const struct {
        const char* what;
        Vec3 at;
        Lines want;
    } steps[] = {
        {"both boxes in", {0, 0, 0}, {"truck.enter(zone)", "zone.enter(truck)"}},
        {"still in", {0, 0, 0.2f}, {}},
        {"only the bed in", {0, 0, 2.5f}, {}},
        {"both out", {0, 0, 5}, {"truck.exit(zone)", "zone.exit(truck)"}},
        {"out still", {0, 0, 6}, {}},
        {"back in", {0, 0, 0}, {"truck.enter(zone)", "zone.enter(truck)"}},
        {"gone far", {100, 0, 0}, {"truck.exit(zone)", "zone.exit(truck)"}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        move_truck(s.at);
        // The collider children and the truck's own sensor hear nothing.
        EXPECT_EQ(events(), s.want);
    }
}

TEST_F(PhysicsTrigger, AVolumeThatSensesOnePartHearsOnlyThatPart) {
    const struct {
        const char* what;
        Vec3 at;
        Lines want;
    } steps[] = {
        {"only the cab in", {0, 0, 29.2f}, {}},
        {"only the bed in", {0, 0, 31.8f}, {"truck.enter(bedzone)", "bedzone.enter(truck)"}},
        {"the bed out, the cab in", {0, 0, 29.2f}, {"truck.exit(bedzone)", "bedzone.exit(truck)"}},
        {"gone far", {100, 0, 0}, {}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        move_truck(s.at);
        EXPECT_EQ(events(), s.want);
    }
}

TEST_F(PhysicsTrigger, HiddenOrDisabledVolumesSendNoExitAndEnterAgainWhenBack) {
    // Both sides of the pair are covered, by component and by object. The collider rows switch off
    // cab and bed together, because either one left on would still hold the truck in the zone.
    const struct {
        const char* what;
        std::function<void(PhysicsTrigger&, bool)> set;  // false: take away; true: bring back
    } cases[] = {
        {"trigger disabled",
         [](PhysicsTrigger& t, bool on) { t.comp<BoxCollider>("zone").set_enabled(on); }},
        {"trigger hidden", [](PhysicsTrigger& t, bool on) { t.find("zone").set_active(on); }},
        {"body hidden", [](PhysicsTrigger& t, bool on) { t.find("truck").set_active(on); }},
        {"body disabled",
         [](PhysicsTrigger& t, bool on) { t.comp<Rigidbody>("truck").set_enabled(on); }},
        {"body's colliders disabled",
         [](PhysicsTrigger& t, bool on) {
             t.comp<BoxCollider>("cab").set_enabled(on);
             t.comp<BoxCollider>("bed").set_enabled(on);
         }},
        {"body's colliders hidden",
         [](PhysicsTrigger& t, bool on) {
             t.find("cab").set_active(on);
             t.find("bed").set_active(on);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The truck is far away here in every round, at x 10 from the scene or x 100 from the end
        // of the previous round, so this move is a real entry.
        move_truck({0, 0, 0});
        ASSERT_EQ(events(), (Lines{"truck.enter(zone)", "zone.enter(truck)"}));
        c.set(*this, false);
        // Several frames, so that an exit sent late would be caught as well as one sent at once.
        frames(3);
        EXPECT_EQ(events(), Lines{});
        c.set(*this, true);
        // The truck has not moved since it entered. A second enter therefore shows that the pair
        // was forgotten while one side was away.
        frames(1);
        EXPECT_EQ(events(), (Lines{"truck.enter(zone)", "zone.enter(truck)"}));
        // Leaves the volume and discards the exit, so the next case starts with an empty journal
        // and no overlap.
        move_truck({100, 0, 0});
        events();
    }
}

TEST_F(PhysicsTrigger, AnEventIsDroppedOnceItsSideWasHiddenEarlierInTheSameDispatch) {
    // Two volumes entered in one step; whichever is handled first hides the truck.
    find("zone2").show();
    // Both volumes get the same handler because the test does not assume which is handled first.
    // The first pair delivers two lines and hides the truck; the second pair must then deliver
    // none, where four lines would come without the drop.
    for (auto* z : {"zone", "zone2"})
        comp(z).when_enter = [](Probe&, ObjectRef other) { other.hide(); };
    move_truck({0, 0, 0});
    const Lines got = events();
    ASSERT_EQ(got.size(), 2u) << testing::PrintToString(got);
    // A match at position 0 means "starts with", and the prefix fits zone and zone2 alike.
    EXPECT_EQ(got[0].rfind("truck.enter(zone", 0), 0u);
    EXPECT_EQ(got[1].rfind("zone", 0), 0u);
    EXPECT_NE(got[1].find(".enter(truck)"), std::string::npos);

    // Within one pair: the body's side hides the volume, so the volume's side hears nothing.
    find("truck").show();
    find("zone2").hide();
    // The old handlers must go before the next frame, or they could hide the truck again and spoil
    // the second half.
    for (auto* z : {"zone", "zone2"}) comp(z).when_enter = nullptr;
    move_truck({100, 0, 0});
    events();
    // This relies on the body's side being told before the volume's. The truck's line is logged,
    // its handler hides the zone, and the zone's own line never appears.
    comp("truck").when_enter = [](Probe&, ObjectRef other) { other.hide(); };
    move_truck({0, 0, 0});
    EXPECT_EQ(events(), Lines{"truck.enter(zone)"});
}

TEST_F(PhysicsTrigger, VolumesOverlapAsOrientedBoxesAndTouchingCounts) {
    // The slab is 4 long (x), 2 high, 0.5 deep; the dot is a 0.2 cube.
    const struct {
        Vec3 slab_turn;  // Euler degrees
        Vec3 dot;        // relative to the slab's centre
        bool overlaps;
    } cases[] = {
        {{0, 0, 0}, {1.9f, 0, 0}, true},
        {{0, 0, 0}, {0, 0, 0.5f}, false},
        {{0, 0, 0}, {2.1f, 0, 0}, true},
        {{0, 0, 0}, {2.11f, 0, 0}, false},  // touching faces count
        {{0, 90, 0}, {0, 0, 1.9f}, true},
        {{0, 90, 0}, {1.9f, 0, 0}, false},
        {{0, 45, 0}, {1.2f, 0, -1.2f}, true},
        {{0, 45, 0}, {1.2f, 0, 1.2f}, false},  // inside its bounding box
        {{0, 45, 0}, {0, 1.05f, 0}, true},
        {{0, 45, 0}, {0, 1.11f, 0}, false},
        // Tilted back: over its top face, and just off it.
        {{30, 0, 0}, {0, 0.909f, 0.525f}, true},
        {{30, 0, 0}, {0, 1.0f, 0.6f}, false},
        // Edge-on: apart along an axis across an edge of each box, though every face axis of
        // both boxes sees them overlap.
        {{45, 45, 0}, {1.0f, 0.1f, -1.6f}, true},
        {{45, 45, 0}, {1.6f, -0.4f, -1.4f}, false},
    };
    const Vec3 slab = find("slab").position();
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "turned " << c.slab_turn.x << "," << c.slab_turn.y << "," << c.slab_turn.z
                     << " at " << c.dot.x << "," << c.dot.y << "," << c.dot.z);
        find("dot").set_position({0, 0, 100});
        frames(1);
        events();
        find("slab").set_rotation(euler(c.slab_turn.x, c.slab_turn.y, c.slab_turn.z));
        find("dot").set_position(slab + c.dot);
        frames(1);
        EXPECT_EQ(events(), (c.overlaps ? Lines{"dot.enter(slab)", "slab.enter(dot)"} : Lines{}));
    }
}

// Reuses the scene and helpers under a second suite name; these tests work on the dot, which has
// no gravity to disturb its speed.
class PhysicsRigidbody : public PhysicsTrigger {};

TEST_F(PhysicsRigidbody, TheKinematicFlagFreezesTheBodyAndZeroesItsVelocity) {
    Rigidbody& body = comp<Rigidbody>("dot");
    ObjectRef dot = find("dot");
    body.set_velocity({6, 0, 0});
    // Sixty frames make one second, so a speed of 6 moves the dot 6 units.
    frames(60);
    EXPECT_NEAR(dot.position().x, 6, 1e-3);

    body.set_kinematic(true);
    EXPECT_EQ(body.velocity(), Vec3(0, 0, 0));
    // A velocity set while kinematic must neither move the dot now nor come back when the flag is
    // cleared below.
    body.set_velocity({1, 0, 0});
    const Vec3 frozen = dot.position();
    frames(30);
    EXPECT_EQ(dot.position(), frozen);

    body.set_kinematic(false);
    EXPECT_EQ(body.velocity(), Vec3(0, 0, 0));  // it does not pick up where it was
    body.set_velocity({0, 0, 3});
    frames(60);
    EXPECT_NEAR(dot.position().z, frozen.z + 3, 1e-3);
}

// A body is out of the world while its object is hidden or its component disabled, and comes
// back at rest in the state its flag asks for; only a body's very first entry keeps what a
// script gave it.
TEST_F(PhysicsRigidbody, ABodyOutOfTheWorldComesBackAtRestAndInTheStateItsFlagSays) {
    Rigidbody& body = comp<Rigidbody>("dot");
    ObjectRef dot = find("dot");
    auto in_world = [&](const Rigidbody& b) {
        for (const PhysicsBody* p : contents(engine().physics()).bodies)
            if (p->owner == &b) return true;
        return false;
    };
    body.set_velocity({6, 0, 0});
    frames(10);
    EXPECT_TRUE(in_world(body));

    dot.hide();
    frames(1);
    EXPECT_FALSE(in_world(body));
    const Vec3 at = dot.position();
    frames(10);
    EXPECT_EQ(dot.position(), at);
    dot.show();
    frames(10);
    EXPECT_TRUE(in_world(body));
    EXPECT_EQ(dot.position(), at) << "shown again, it does not pick up where it was";

    // Frozen while out of the world: it comes back frozen, held wherever its object is put.
    dot.hide();
    frames(1);
    body.set_kinematic(true);
    dot.show();
    const Vec3 put = at + Vec3(0, 0, 5);
    dot.set_position(put);
    frames(10);
    EXPECT_TRUE(in_world(body));
    EXPECT_EQ(dot.position(), put);
    body.set_kinematic(false);
    frames(1);
    body.set_velocity({0, 0, 3});
    frames(60);
    EXPECT_NEAR(dot.position().z, put.z + 3, 1e-3);

    body.set_enabled(false);
    frames(1);
    EXPECT_FALSE(in_world(body));

    // A body shown for the first time keeps the velocity it was given before.
    Rigidbody& late = comp<Rigidbody>("late");
    late.set_velocity({2, 0, 0});
    find("late").show();
    frames(60);
    EXPECT_TRUE(in_world(late));
    EXPECT_NEAR(find("late").position().x, 2, 1e-3);
}

TEST_F(PhysicsRigidbody, DragScalesTheVelocityAtEveryFixedStep) {
    Rigidbody& body = comp<Rigidbody>("dot");
    for (float drag : {0.0f, 1.0f, 5.0f}) {
        SCOPED_TRACE(drag);
        body.set_drag(drag);
        body.set_velocity({0, 0, 10});
        frames(30);
        // Each step divides the speed by 1 + drag / 60. After 30 steps a start of 10 is still 10
        // with drag 0, about 6.09 with drag 1 and about 0.91 with drag 5.
        EXPECT_NEAR(body.velocity().z, 10 * std::pow(1 / (1 + drag / 60), 30), 1e-3);
    }
    body.set_velocity({0, 0, 0});
    body.set_freeze_rotation(true);
    body.set_yaw_rate(90);
    const Quat before = find("dot").rotation();
    frames(30);
    EXPECT_EQ(find("dot").rotation(), before);
    body.set_freeze_rotation(false);
    // The rate is set again after unfreezing, so the test does not depend on whether the earlier
    // one was kept. The check after it is only a loose lower bound on the turn.
    body.set_yaw_rate(90);
    frames(30);
    EXPECT_GT(find("dot").euler_angles().y, 20);
}

TEST_F(PhysicsRigidbody, PhysicsStepsAtSixtyHertzOfScaledTime) {
    // Steps follow scaled time, not the frame count: 30 frames of 1/30 s still give 60 steps, two
    // per frame, while 60 frames at half scale cover 0.5 s and give 30. A scale of 0 stops
    // physics.
    const struct {
        double frame_dt;
        float scale;
        int frames;
        uint64_t steps;
    } cases[] = {{1.0 / 60, 1, 60, 60},
                 {1.0 / 30, 1, 30, 60},
                 {1.0 / 120, 1, 120, 60},
                 {1.0 / 60, 0.5f, 60, 30},
                 {1.0 / 60, 0, 60, 0}};
    double t = engine().time().unscaled_time();
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame_dt << " x" << c.scale);
        engine().time().set_time_scale(c.scale);
        engine().frame(t);  // settles the clock on this case's rate
        const uint64_t before = engine().physics().steps();
        for (int i = 0; i < c.frames; ++i) engine().frame(t += c.frame_dt);
        const uint64_t got = engine().physics().steps() - before;
        // The counts are unsigned, so the smaller is taken from the larger to avoid wrapping. One
        // step of slack allows for a fraction of a step carried in or left over.
        EXPECT_LE(got > c.steps ? got - c.steps : c.steps - got, 1u) << got;
    }
}

}  // namespace
}  // namespace platform_test
