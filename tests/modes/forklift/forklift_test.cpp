#include "modes/forklift/forklift.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "../../support/harness.h"
#include "forklift_scene.h"
#include "platform/core/scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"

namespace game {
namespace {

using platform::GameObject;
using platform::ObjectRef;
using platform::Scene;

constexpr float kSpeed = 1.2f;  // world units per second
constexpr float kStep = kSpeed / 60;
constexpr float kLowest = -65.09596f;
constexpr float kHighest = -59.30865f;
constexpr float kLoaded = -61.5f;

// A controller built in code whose fork is a root object, so that its world height is exactly
// the height the test gives it; the fork carries the two loads.
class ForkliftForkLimits : public ::testing::Test {
protected:
    // `load` is the fork child shown, or -1 for none.
    void build(int level, int load, float height) {
        handoff::levelnoF = level;
        auto s = std::make_unique<Scene>("fork-test");
        Scene* sp = s.get();
        auto body = std::make_unique<GameObject>("forklift", sp);
        ctl = static_cast<forklift*>(body->add_component(std::make_unique<forklift>()));
        auto f = std::make_unique<GameObject>("fork", sp);
        for (int i = 0; i < 2; ++i) {
            auto l = std::make_unique<GameObject>(i ? "load1" : "load0", sp);
            l->set_active(i == load);
            f->add_child(std::move(l));
        }
        f->transform().local_position = {0, height, 0};
        ctl->movingspeed = kSpeed;
        ctl->fork = f->ref();
        fork = f->ref();
        s->add_root(std::move(body));
        s->add_root(std::move(f));
        h.engine().set_scene(std::move(s));
        h.frames(1);  // creation
    }
    float height() const { return fork.position().y; }

    sw_test::Harness h;
    forklift* ctl = nullptr;
    ObjectRef fork;
};

struct LimitCase {
    const char* what;
    int level;
    int load;  // fork child shown, -1 none
    bool down;
    float start;
    float limit;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

class ForkliftLimitTable : public ForkliftForkLimits,
                           public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ForkliftLimitTable, HeldButtonStopsAtTheLimitAndStaysStopped) {
    const LimitCase c = GetParam();
    build(c.level, c.load, c.start);
    bool& flag = c.down ? forklift::down : forklift::up;
    c.down ? ctl->forkdowntrue() : ctl->forkuptrue();
    h.seconds(6);  // far longer than the travel; the button stays held
    EXPECT_FALSE(flag);
    const float stopped = height();
    if (c.down) {
        EXPECT_LE(stopped, c.limit);
        EXPECT_GT(stopped, c.limit - kStep - 1e-4f) << "overshoots by at most one frame";
    } else {
        EXPECT_GE(stopped, c.limit);
        EXPECT_LT(stopped, c.limit + kStep + 1e-4f) << "overshoots by at most one frame";
    }
    // Pressing again at the limit moves nothing: the limit is tested before the move.
    c.down ? ctl->forkdowntrue() : ctl->forkuptrue();
    h.frames(10);
    EXPECT_FALSE(flag);
    EXPECT_FLOAT_EQ(height(), stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForkliftLimitTable,
    ::testing::Values(
        LimitCase{"up to the highest", 0, -1, false, -62, kHighest},
        LimitCase{"down to the lowest", 0, -1, true, -63, kLowest},
        LimitCase{"stones in level 2 stop above the platform", 2, 0, true, -60, kLoaded},
        LimitCase{"the second load means nothing in level 2", 2, 1, true, -60, kLowest},
        LimitCase{"stones on the fork in level 3 go all the way", 3, 0, true, -63, kLowest},
        LimitCase{"the second load in level 4 stops above the ground", 4, 1, true, -60, kLoaded},
        LimitCase{"stones in level 4 go all the way", 4, 0, true, -60, kLowest}));

TEST_F(ForkliftForkLimits, UpperLimitComparesTheWidenedHeightAsDouble) {
    // As a float the limit rounds to just below -59.30865, so a single-precision test would
    // stop the fork here; widened to double this height is still under the limit.
    build(0, -1, kHighest);
    ctl->forkuptrue();
    h.frames(1);
    EXPECT_GT(height(), kHighest);
    h.frames(1);
    EXPECT_FALSE(forklift::up);
}

TEST_F(ForkliftForkLimits, BothFlagsCancelAndReleaseStops) {
    build(0, -1, -63);
    ctl->forkuptrue();
    ctl->forkdowntrue();
    h.frames(30);
    EXPECT_NEAR(height(), -63, 1e-4);
    ctl->forkdownfalse();
    h.seconds(0.5);
    EXPECT_NEAR(height(), -63 + 0.5f * kSpeed, kStep + 1e-3f);
    ctl->forkuptfalse();
    const float held = height();
    h.frames(10);
    EXPECT_FLOAT_EQ(height(), held);
}

// --- The forklift's own mission objects, on the real scene.

using ForkliftMissionObjects = forklift_test::ForkliftScene;

// The fork-up button held on the real scene when the game moves on to the next level: the
// statics come into the new scene still set, and the new forklift must not lift on its own.
TEST_F(ForkliftMissionObjects, AButtonHeldWhenTheLastSceneWasLeftDoesNotMoveTheFork) {
    open(0);
    ctl->forkuptrue();  // the button's press; its release never comes
    h.frames(3);
    ASSERT_TRUE(forklift::up) << "held";
    const uint64_t serial = h.scene().serial();
    platform::load_scene("gameplayForklift");
    h.frames(1);
    ASSERT_NE(h.scene().serial(), serial);
    const ObjectRef fork = h.find_active("forklift").get<forklift>()->fork;
    const float height = fork.position().y;
    h.frames(30);
    EXPECT_FALSE(forklift::up);
    EXPECT_FLOAT_EQ(fork.position().y, height);
}

// The follow camera the forklift asks of the driving package, read from that package.
TEST_F(ForkliftMissionObjects, TheFollowCameraSitsEighteenBackAndEightUp) {
    for (int n : {0, 3}) {
        SCOPED_TRACE(n);
        open(n);
        auto cam = h.engine().vehicles().active_camera();
        ASSERT_TRUE(cam);
        EXPECT_FLOAT_EQ(cam->distance, 18);
        EXPECT_FLOAT_EQ(cam->height, 8);
    }
}

// The near view watches the tines past the mast, not through it: the line from the eye to the
// tips crosses the mast's plane beside its rails, at every fork height.
TEST_F(ForkliftMissionObjects, TheNearViewLooksAtTheTinesPastTheMast) {
    open(0);
    h.engine().vehicles().set_camera_view(platform::FollowCamera::Near);
    auto cam = h.engine().vehicles().active_camera();
    ASSERT_TRUE(cam);
    for (float lift : {0.0f, 2.0f}) {
        SCOPED_TRACE(lift);
        ctl->fork.translate_local({0, lift, 0});
        h.frames(90);
        const platform::Transform& t = vehicle.ptr()->transform();
        const glm::quat to_local = glm::inverse(t.rotation());
        const auto local = [&](platform::Vec3 w) { return to_local * (w - t.position()); };
        const platform::Vec3 eye = local(cam.object().position());
        const platform::Vec3 tips = local(ctl->fork.position()) + platform::Vec3{0, 0, 1.2f};
        ASSERT_LT(eye.z, 1.0f) << "the eye is behind the mast";
        // The mast's rails stand 0.45 m either side of its middle, 1 m ahead of the origin.
        const float at = (1.0f - eye.z) / (tips.z - eye.z);
        const platform::Vec3 crossing = eye + (tips - eye) * at;
        EXPECT_GT(std::abs(crossing.x), 0.6f) << "through the mast at x " << crossing.x;
    }
}

// A trigger tagged "trailereffect" is removed when the forklift touches it, and nothing else
// happens (a coin retagged for the purpose pays nothing).
TEST_F(ForkliftMissionObjects, ATrailerEffectIsRemovedOnTouch) {
    open(0);
    const ObjectRef effect = h.find_active("coin1");
    ASSERT_TRUE(effect);
    effect.ptr()->set_tag("trailereffect");
    touch("coin1");
    h.frames(1);
    EXPECT_FALSE(effect) << "removed";
    EXPECT_FALSE(shown("animcoin"));
    h.seconds(2);
    EXPECT_EQ(coins(), 0);
}

// The level-2 chain works on the level-2 root whatever level is played: played from level 3
// with the level-2 root shown, it shows and hides children of that root and no other.
TEST_F(ForkliftMissionObjects, TheStonesChainWorksOnTheLevelTwoRootInAnyLevel) {
    open(3);
    manager->levels[2].show();
    for (int i = 0; i < 3; ++i) level_child(2, i).hide();
    const bool level3_first = level_child(3, 0).active_self();
    touch("stones");
    EXPECT_TRUE(level_child(2, 0).active_self());
    EXPECT_EQ(level_child(3, 0).active_self(), level3_first);
    touch("trailerstones");
    EXPECT_FALSE(level_child(2, 0).active_self());
    EXPECT_TRUE(level_child(2, 1).active_self());
    touch("stones1");
    EXPECT_TRUE(level_child(2, 2).active_self());
    EXPECT_FALSE(level_child(2, 1).active_self());
}

TEST_F(ForkliftMissionObjects, StonesChainOfLevelTwo) {
    open(2);
    const float drag = body()->drag;
    const ObjectRef drop = h.find_active("trailerstones");
    ASSERT_TRUE(drop);
    EXPECT_FALSE(drop.get<platform::BoxCollider>()->enabled()) << "opened by the chain";
    touch("stones");
    EXPECT_FALSE(shown("stones"));
    EXPECT_TRUE(fork_load(0).active_self());
    EXPECT_TRUE(drop.get<platform::BoxCollider>()->enabled());
    EXPECT_TRUE(drop.child(1).active_self());
    EXPECT_TRUE(level_child(2, 0).active_self());
    EXPECT_FALSE(body()->is_kinematic);

    touch("trailerstones");
    EXPECT_TRUE(drop.child(0).active_self());
    EXPECT_FALSE(drop.child(1).active_self());
    EXPECT_FALSE(drop.get<platform::BoxCollider>()->enabled());
    EXPECT_FALSE(fork_load(0).active_self());
    EXPECT_FALSE(level_child(2, 0).active_self());
    EXPECT_TRUE(level_child(2, 1).active_self());
    const ObjectRef second = h.find_active("stones1");
    EXPECT_TRUE(second.get<platform::BoxCollider>()->enabled());
    EXPECT_TRUE(second.child(0).active_self());

    touch("stones1");
    touch("trailerstones1");
    EXPECT_TRUE(shown("finishcam"));
    EXPECT_TRUE(shown("particles2"));
    EXPECT_FLOAT_EQ(body()->drag, drag) << "the last drop leaves the drag alone";
    h.seconds(5.4);
    EXPECT_TRUE(shown("completepanel"));
    EXPECT_EQ(coins(), 500);
}

TEST_F(ForkliftMissionObjects, AMissingNamedObjectSkipsOnlyItsOwnSteps) {
    open(2);
    touch("stones");
    touch("trailerstones");
    // "stones1" no longer active: the rest of the next drop's steps still run.
    open(2);
    h.find("stones1").hide();
    touch("stones");
    touch("trailerstones");
    EXPECT_FALSE(fork_load(0).active_self());
    EXPECT_FALSE(level_child(2, 0).active_self());
    EXPECT_TRUE(level_child(2, 1).active_self());

    // Level 4: without "dropstonestrailer1" the drop still swaps the loads and opens the zone.
    open(4);
    h.find("dropstonestrailer1").hide();
    touch("dropstonestrailer");
    EXPECT_TRUE(fork_load(0).active_self());
    EXPECT_TRUE(level_child(4, 0).active_self());
    touch("dropstones");
    EXPECT_FALSE(fork_load(0).active_self());
    EXPECT_TRUE(fork_load(1).active_self());
    EXPECT_TRUE(level_child(4, 0).child(0).active_self());
    EXPECT_TRUE(level_child(4, 0).child(2).active_self());
    EXPECT_FALSE(body()->is_kinematic);
    EXPECT_FALSE(h.find("dropstonestrailer1").child(0).active_self());
}

TEST_F(ForkliftMissionObjects, DropStonesTwiceStartsTwoSequencesButPaysOnce) {
    open(4);
    touch("dropstonestrailer");
    touch("dropstones");
    touch("dropstonestrailer1");
    EXPECT_FALSE(shown("particles4"));
    touch("dropstones1");
    EXPECT_FLOAT_EQ(body()->drag, 5);
    EXPECT_TRUE(shown("finishcam"));
    EXPECT_TRUE(shown("particles4")) << "the level's own particles";
    h.seconds(1);
    touch("coin1");
    touch("dropstones1");  // not removed: a second touch starts another sequence
    h.seconds(4.4);        // the first sequence has paid and hidden the vehicle
    EXPECT_TRUE(shown("completepanel"));
    EXPECT_FALSE(vehicle.active_self());
    EXPECT_EQ(coins(), 520);
    h.seconds(3);  // the second would have shown the advert overlay and paid by now
    EXPECT_FALSE(shown("adloading"));
    EXPECT_EQ(coins(), 520);
}

TEST_F(ForkliftMissionObjects, LevelEndPaysTheCoinStillWaitingWhenItHidesTheVehicle) {
    open(4);
    touch("dropstonestrailer");
    touch("dropstones");
    touch("dropstonestrailer1");
    touch("dropstones1");
    const double finish = h.now();
    h.seconds(4.6);
    touch("coin2");  // its 1.5 s wait would end after the vehicle is hidden at 5.3 s
    while (!shown("completepanel") && h.now() < finish + 6) h.frames(1);
    EXPECT_NEAR(h.now() - finish, 5.3, 0.05);
    EXPECT_EQ(coins(), 520) << "paid as the vehicle is hidden";
    EXPECT_EQ(ctl->coinss->get_text(), "520") << "the label shows the final balance";
    EXPECT_FALSE(shown("animcoin")) << "its +20 is paid, so it does not stay over the panel";
    EXPECT_EQ(h.ad_calls().back(), "show-banner bottom-left-rect");
    h.seconds(2);
    EXPECT_EQ(coins(), 520) << "and only once";
}

TEST_F(ForkliftMissionObjects, AFinishOfTheOtherKindInTheSameScenePaysNoMore) {
    open(1);
    level_child(1, 0).show();   // "finish", answered by the mission-point component
    manager->levels[3].show();  // a "Finish"-tagged end, answered by this one
    manager->levels[3].child(0).show();
    touch("finish");
    touch("finishline");
    h.seconds(7);
    EXPECT_EQ(coins(), 500);
    EXPECT_TRUE(vehicle.active_self()) << "the second sequence did nothing at all";
}

TEST_F(ForkliftMissionObjects, ACoinPaysOnceOnAVehicleWithBothComponents) {
    open(0);
    ASSERT_TRUE(vehicle.get<playerscriptForklift>());
    touch("coin1");
    EXPECT_FALSE(shown("coin1"));
    EXPECT_TRUE(shown("animcoin"));
    h.seconds(1.4);
    EXPECT_EQ(coins(), 0);
    h.seconds(0.2);
    EXPECT_EQ(coins(), 20);
    EXPECT_FALSE(shown("animcoin"));
    h.seconds(2);
    EXPECT_EQ(coins(), 20);
    EXPECT_EQ(ctl->coinss->get_text(), "20");
}

TEST_F(ForkliftMissionObjects, FinishTaggedEndIsRemovedAndSlowsTheVehicle) {
    open(3);
    level_child(3, 0).show();
    touch("finishline");
    EXPECT_TRUE(h.find("finishline").is_being_destroyed() || !h.find("finishline"));
    EXPECT_FLOAT_EQ(body()->drag, 5);
    EXPECT_TRUE(shown("finishcam"));
    EXPECT_TRUE(shown("particles3"));
    h.seconds(1.75);
    EXPECT_FALSE(shown("congratspanel"));
    h.seconds(0.1);
    EXPECT_TRUE(shown("congratspanel"));
    h.seconds(2.5);
    EXPECT_TRUE(shown("adloading"));
    EXPECT_EQ(coins(), 0);
    h.seconds(1);
    EXPECT_FALSE(shown("adloading"));
    EXPECT_FALSE(shown("congratspanel"));
    EXPECT_TRUE(shown("completepanel"));
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(h.prefs().get_int("lock4F"), 1);
}

}  // namespace
}  // namespace game
