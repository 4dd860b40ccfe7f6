/*
 * Drives the wheel loader through simulated frames and checks arm travel, bucket travel and the
 * timed bucket cycle. Each test calls build() for a fresh scene, presses buttons through the
 * controller's methods or sets the stones flag, then advances time with the harness and reads
 * angles and visibility back through object handles. The button states and the stones flag are
 * static, so they outlive a scene and have to be set on the right side of build(). Cycle times are
 * measured from the clock just after the frame that starts the cycle.
 */
#include "modes/loader/wheelloader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../../support/harness.h"
#include "modes/loader/gamemanagerLoader.h"
#include "modes/loader/playerscriptLoader.h"
#include "platform/core/scene.h"

namespace game {
namespace {

using platform::GameObject;
using platform::ObjectRef;
using platform::Scene;

constexpr float kArmSpeed = 20;     // degrees per second
constexpr float kBucketSpeed = 10;  // degrees per second

// A loader built in code: the body with the controller, its arms and bucket, and a manager
// holding the button groups, the first fill bar and one level root with three children.
class LoaderControllerTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, so that a test can choose the heading or set
    // static flags before the controller is created.
    void build(float yaw_deg = 0) {
        auto s = std::make_unique<Scene>("loader-test");
        Scene* sp = s.get();
        auto obj = [sp](const char* name) { return std::make_unique<GameObject>(name, sp); };

        auto mgr = obj("manager");
        manager = static_cast<gamemanagerLoader*>(
            mgr->add_component(std::make_unique<gamemanagerLoader>()));
        auto btns = obj("loaderbtns");
        auto play = obj("gamplaybtns");
        auto fill = obj("fillbar1");
        auto level = obj("level0");
        // The order matters: the cycle tests address these by index, so child 1 is pile2, and it
        // is the one a finished cycle shows.
        for (const char* c : {"stones", "pile2", "stones2"}) {
            auto ch = obj(c);
            ch->set_active(false);
            level->add_child(std::move(ch));
        }
        // Hidden at the start, so that anything the controller shows later is a visible change.
        fill->set_active(false);
        level->set_active(false);
        // Handles are taken while the local owners still hold the objects. Moving a unique_ptr
        // does not move the object, so they stay good once the scene owns it.
        manager->loaderbtns = btns->ref();
        manager->gamplaybtns = play->ref();
        manager->fillbar1 = fill->ref();
        manager->levels.push_back(level->ref());
        level0 = level->ref();

        auto body = obj("loader");
        // Only the body is turned. The arms start with no rotation of their own, whatever the
        // heading.
        body->transform().local_rotation = platform::euler(0, yaw_deg, 0);
        ctl = static_cast<wheelloader*>(body->add_component(std::make_unique<wheelloader>()));
        auto a = obj("arms");
        auto b = obj("bucket");
        ctl->armsmovespeed = kArmSpeed;
        ctl->bucketmovespeed = kBucketSpeed;
        ctl->arms = a->ref();
        ctl->bucket = b->ref();
        arms = a->ref();
        bucket = b->ref();
        // The bucket hangs under the arms and the arms under the body, so ownership passes up the
        // chain. From here on only the handles reach them.
        a->add_child(std::move(b));
        body->add_child(std::move(a));
        loader = body->ref();

        ObjectRef mgr_ref = mgr->ref();
        s->add_root(std::move(mgr));
        s->add_root(std::move(btns));
        s->add_root(std::move(play));
        s->add_root(std::move(fill));
        s->add_root(std::move(level));
        s->add_root(std::move(body));
        buttons = manager->loaderbtns;
        gameplay = manager->gamplaybtns;
        fillbar1 = manager->fillbar1;
        h.engine().set_scene(std::move(s));
        // The controller's creation clears the button flags, so presses made by a test must come
        // after this frame.
        h.frames(1);  // creation
    }
    // The arms' angle about their own x axis, in degrees, from their local rotation.
    float arm_angle() const { return signed_x(arms.local_rotation()); }
    float bucket_angle() const { return signed_x(bucket.local_rotation()); }
    // Works for a turn about x alone, where x is sin(a/2) and w is cos(a/2). It keeps its sign
    // past 90 degrees: at -150 it takes atan2(sin -75, cos -75) and doubles -75, where Euler
    // angles could fold over.
    static float signed_x(platform::Quat q) { return glm::degrees(2.0f * std::atan2(q.x, q.w)); }
    double clock() { return h.engine().time().time(); }
    // Runs frames until the scaled clock has reached t.
    void until(double t) {
        while (clock() < t - 1e-9) h.frames(1);
    }

    sw_test::Harness h;
    gamemanagerLoader* manager = nullptr;
    wheelloader* ctl = nullptr;
    ObjectRef loader, arms, bucket, level0, buttons, gameplay, fillbar1;
};

// The limits hold at the same arm angles however the loader is turned.
class LoaderArmLimits : public LoaderControllerTest, public ::testing::WithParamInterface<float> {};

TEST_P(LoaderArmLimits, UpperLimitStopsTheArmsAndHoldsUntilTheyComeDown) {
    build(GetParam());
    ctl->armsuptrue();
    h.seconds(3);  // 60 degrees' worth of holding
    EXPECT_FALSE(wheelloader::armsup);
    const float stopped = arm_angle();
    // sin(a/2) = 0.2502167: about 28.98 degrees, passed by at most one frame's step.
    EXPECT_NEAR(stopped, 28.98f, kArmSpeed / 60 + 0.01f);
    // The arms rest at or just past the limit; stopping does not pull them back to it.
    EXPECT_GE(ctl->arms_limit_x(), wheelloader::kArmsHighLimit);

    // A release and a new press raise the flag again, so the limit has to be tested before the
    // arms take another step.
    ctl->armsupfalse();
    ctl->armsuptrue();
    h.frames(10);
    EXPECT_FLOAT_EQ(arm_angle(), stopped);  // pressing again moves nothing
    ctl->armsupfalse();

    ctl->armsdowntrue();
    // Half a second at 20 degrees per second is 10 degrees; the tolerance covers one frame's step
    // of a third of a degree.
    h.seconds(0.5);
    EXPECT_NEAR(arm_angle(), stopped - 10, 0.5f);
}

TEST_P(LoaderArmLimits, LowerLimitStopsTheArmsAndArmsUpStillWorks) {
    build(GetParam());
    ctl->armsdowntrue();
    // 20 degrees' worth of holding, though the limit is reached after about 0.18 seconds.
    h.seconds(1);
    EXPECT_FALSE(wheelloader::armsdown);
    const float stopped = arm_angle();
    EXPECT_NEAR(stopped, -3.62f, kArmSpeed / 60 + 0.01f);
    ctl->armsdowntrue();
    h.frames(10);
    EXPECT_FLOAT_EQ(arm_angle(), stopped);
    ctl->armsuptrue();
    h.seconds(0.5);
    EXPECT_NEAR(arm_angle(), stopped + 10, 0.5f);
}

// A limit read from the world rotation would fail here. Its x part is cos(yaw/2) * sin(a/2), so at
// 90 degrees the arms would stop near 41 instead of 29, and at 180 it stays 0 and they would never
// stop.
INSTANTIATE_TEST_SUITE_P(LoaderHeadings, LoaderArmLimits, ::testing::Values(0.0f, 90.0f, 180.0f));

TEST_F(LoaderControllerTest, OppositeButtonsCancelAndTheBucketHasNoLimit) {
    build();
    ctl->armsuptrue();
    ctl->armsdowntrue();
    ctl->bucketuptrue();
    ctl->bucketdowntrue();
    h.seconds(0.5);
    EXPECT_NEAR(arm_angle(), 0, 1e-3);
    EXPECT_NEAR(bucket_angle(), 0, 1e-3);
    // Only bucket down stays held from here on.
    ctl->armsupfalse();
    ctl->armsdownfalse();
    ctl->bucketupfalse();
    h.seconds(15);  // 150 degrees down, far past anything the arms allow
    EXPECT_NEAR(bucket_angle(), -150, 1);
    // No limit clears the bucket's flag, unlike the arms' flags, which drop when they reach
    // theirs.
    EXPECT_TRUE(wheelloader::bucketdown);
}

TEST_F(LoaderControllerTest, CreationClearsButtonsHeldInTheLastScene) {
    // Set before build(), as if left over from an earlier scene.
    wheelloader::armsup = wheelloader::armsdown = true;
    wheelloader::bucketup = wheelloader::bucketdown = true;
    build();
    EXPECT_FALSE(wheelloader::armsup || wheelloader::armsdown || wheelloader::bucketup ||
                 wheelloader::bucketdown);
    h.seconds(0.5);
    EXPECT_NEAR(arm_angle(), 0, 1e-4);
    EXPECT_NEAR(bucket_angle(), 0, 1e-4);
}

TEST_F(LoaderControllerTest, BucketCycleTimeLine) {
    build();
    // The screen as it stands during a cycle: buttons away, fill bar showing. The end of the cycle
    // has to reverse all three.
    buttons.hide();
    gameplay.hide();
    fillbar1.show();
    playerscriptLoader::throughstones = true;
    h.frames(1);
    const double t0 = clock();
    EXPECT_TRUE(ctl->cycle_running());
    EXPECT_TRUE(wheelloader::bucketdown);

    // Letting go of bucket down cannot stop the lowering while the cycle holds it.
    until(t0 + 4);
    ctl->bucketdownfalse();
    const float at4 = bucket_angle();
    // Half a second at 10 degrees per second lowers it 5 more; asking for 4 leaves room for
    // rounding.
    h.frames(30);
    EXPECT_LT(bucket_angle(), at4 - 4);

    // Three frames short of the change at 8 seconds. until() can overshoot by less than a frame,
    // so this check still falls before it.
    until(t0 + 7.95);
    EXPECT_TRUE(playerscriptLoader::throughstones);
    until(t0 + 8);
    EXPECT_FALSE(playerscriptLoader::throughstones);
    EXPECT_FALSE(wheelloader::bucketdown);
    const float lowest = bucket_angle();
    EXPECT_NEAR(lowest, -80, 0.5f);

    until(t0 + 8.95);  // the rest
    EXPECT_FLOAT_EQ(bucket_angle(), lowest);
    EXPECT_FALSE(wheelloader::bucketup);
    until(t0 + 9);
    EXPECT_TRUE(wheelloader::bucketup);

    until(t0 + 16.95);
    EXPECT_FALSE(buttons.active_self());
    EXPECT_FALSE(level0.child(1).active_self());
    until(t0 + 17);
    EXPECT_FALSE(wheelloader::bucketup);
    EXPECT_NEAR(bucket_angle(), 0, 0.5f);  // raised as far as it was lowered
    EXPECT_TRUE(buttons.active_self());
    EXPECT_TRUE(gameplay.active_self());
    EXPECT_FALSE(fillbar1.active_self());
    EXPECT_TRUE(level0.child(1).active_self());
    // active_self() reads a child's own flag, so these hold whether or not the level root is
    // showing.
    EXPECT_FALSE(level0.child(0).active_self());
    EXPECT_FALSE(level0.child(2).active_self());
    EXPECT_FALSE(ctl->cycle_running());
}

TEST_F(LoaderControllerTest, OneCycleHandsTheControlsBackOnce) {
    build();
    playerscriptLoader::throughstones = true;
    h.frames(1);
    const double t0 = clock();
    until(t0 + 17.5);
    ASSERT_TRUE(buttons.active_self());
    // The next point hides them again soon after; nothing left of the first cycle undoes it.
    buttons.hide();
    gameplay.hide();
    fillbar1.show();
    // A cycle wrongly started again while the flag was still set, at the latest at 8 seconds,
    // would end by 25 and bring the buttons back. Waiting until 26 would catch it.
    until(t0 + 26);
    EXPECT_FALSE(buttons.active_self());
    EXPECT_FALSE(gameplay.active_self());
    EXPECT_TRUE(fillbar1.active_self());
}

TEST_F(LoaderControllerTest, ASecondPointStartsANewCycle) {
    build();
    playerscriptLoader::throughstones = true;
    h.frames(1);
    const double t0 = clock();
    until(t0 + 17.5);
    playerscriptLoader::throughstones = true;
    h.frames(1);
    EXPECT_TRUE(ctl->cycle_running());
    EXPECT_TRUE(wheelloader::bucketdown);
    // The second cycle starts one frame after 17.5, so its 8 seconds of lowering end near 25.52;
    // 8.1 covers that frame.
    until(t0 + 17.5 + 8.1);
    EXPECT_FALSE(playerscriptLoader::throughstones);
}

TEST_F(LoaderControllerTest, HidingTheLoaderMidCycleLetsTheNextOneRun) {
    build();
    playerscriptLoader::throughstones = true;
    h.frames(1);
    h.seconds(2);
    loader.hide();
    h.seconds(1);
    loader.show();
    h.frames(1);
    EXPECT_TRUE(ctl->cycle_running());  // the flag is still set, so a fresh cycle began
    const double t1 = clock();
    // A running mark left by the interrupted cycle would also pass the check above. The flag
    // clearing 8 seconds on shows that a cycle is really at work.
    until(t1 + 8);
    EXPECT_FALSE(playerscriptLoader::throughstones);
}

}  // namespace
}  // namespace game
