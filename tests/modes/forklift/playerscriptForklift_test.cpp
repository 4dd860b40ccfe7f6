/*
 * Plays the forklift's pick-up, drop-off and finish points against the scene clock and checks what
 * is shown, frozen or paid. A test opens a level, touches a point by name and then lets time run.
 * Where a delay matters, it reads the scene just before and just after the expected moment, so a
 * change that comes too early fails as well as one that comes too late.
 */
#include "modes/forklift/playerscriptForklift.h"

#include <gtest/gtest.h>

#include <vector>

#include "forklift_scene.h"
#include "platform/render/render.h"

namespace game {
namespace {

using platform::MeshRenderer;
using platform::ObjectRef;

using ForkliftMissionPoints = forklift_test::ForkliftScene;

TEST_F(ForkliftMissionPoints, PickUpTimeline) {
    open(0);
    // Taken before the touch: the point is removed about a second later and could not be found by
    // name then, while a kept reference simply turns false.
    const ObjectRef point = h.find_active("pickforklift");
    const ObjectRef truck = manager->trucks[0];
    const ObjectRef trailer = manager->trailers[0];
    touch("pickforklift");
    const double t0 = h.now();
    // Runs only what is left up to t0 + t, so the waits do not add up: until(1.05) after
    // until(0.95) runs about 0.1 s.
    auto until = [&](double t) { h.seconds(t0 + t - h.now()); };
    EXPECT_EQ(point.get<MeshRenderer>()->material.name(), "green") << "green at once";
    EXPECT_FLOAT_EQ(body()->drag, 3);

    until(0.95);
    EXPECT_TRUE(point);
    EXPECT_FALSE(shown("blackpanel"));
    until(1.05);
    EXPECT_FALSE(point) << "removed after 1 s";
    EXPECT_TRUE(shown("blackpanel"));
    // The rearrangement is due at about 2.5 s, while blackpanel is still up.
    until(2.45);
    EXPECT_TRUE(trailer.active_self());
    EXPECT_TRUE(level_child(0, 1).active_self());
    until(2.55);
    EXPECT_TRUE(shown("blackpanel"));
    EXPECT_FALSE(trailer.active_self());
    EXPECT_TRUE(truck.active_self());
    EXPECT_TRUE(level_child(0, 0).active_self());
    EXPECT_FALSE(level_child(0, 1).active_self());
    EXPECT_TRUE(level_child(0, 2).active_self());
    EXPECT_FALSE(level_child(0, 3).active_self());
    // Panel and truck go together at about 3.3 s, 0.8 s after the rearrangement.
    until(3.25);
    EXPECT_TRUE(shown("blackpanel"));
    until(3.35);
    EXPECT_FALSE(shown("blackpanel"));
    EXPECT_FALSE(truck.active_self());
    h.seconds(2);
    EXPECT_FLOAT_EQ(body()->drag, 3) << "kept for the rest of the level";
}

// The pick-up sequence rearranges the level-0 root whatever level is played: from level 3 with
// the level-0 root shown, level 3's own children stay as they were.
TEST_F(ForkliftMissionPoints, PickUpWorksOnTheLevelZeroRootInAnyLevel) {
    open(3);
    manager->levels[0].show();
    // Each child starts as the opposite of what is expected below, so none of the four checks can
    // pass unless the sequence changes that child.
    level_child(0, 0).hide();
    level_child(0, 1).show();
    level_child(0, 2).hide();
    level_child(0, 3).show();
    std::vector<bool> level3;
    for (int i = 0; i < 4; ++i) level3.push_back(level_child(3, i).active_self());
    touch("pickforklift");
    h.seconds(2.6);
    EXPECT_TRUE(level_child(0, 0).active_self());
    EXPECT_FALSE(level_child(0, 1).active_self());
    EXPECT_TRUE(level_child(0, 2).active_self());
    EXPECT_FALSE(level_child(0, 3).active_self());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(level_child(3, i).active_self(), level3[i]) << i;
}

TEST_F(ForkliftMissionPoints, DropOffRearrangesThatLevel) {
    open(3);
    touch("dropforklift");
    EXPECT_FLOAT_EQ(body()->drag, 3) << "slowed at once";
    // Unlike the pick-up, the drop-off works on the children of the level being played, here level
    // 3.
    h.seconds(3.4);
    EXPECT_TRUE(level_child(3, 0).active_self());
    EXPECT_TRUE(level_child(3, 1).active_self());
    EXPECT_FALSE(level_child(3, 2).active_self());
    EXPECT_FALSE(manager->trucks[0].active_self());
    EXPECT_FALSE(manager->trailers[0].active_self());
    EXPECT_FALSE(shown("blackpanel"));
}

TEST_F(ForkliftMissionPoints, BothSequencesRemoveThePointTouchedLast) {
    open(0);
    manager->levels[1].show();  // a drop-off point in reach of level 0's forklift
    const ObjectRef pickpoint = h.find_active("pickforklift");
    const ObjectRef droppoint = h.find_active("dropforklift");
    touch("pickforklift");
    h.seconds(0.5);
    touch("dropforklift");
    // This ends 2.5 s after the first touch. The pick-up's removal falls due 0.5 s after the
    // second touch and must not take its own point.
    h.seconds(2);
    EXPECT_FALSE(droppoint);
    EXPECT_TRUE(pickpoint);
}

TEST_F(ForkliftMissionPoints, FinishFreezesAtOnceAndPaysAfterFourPointThreeSeconds) {
    open(1);
    level_child(1, 0).show();  // the finish, as after the drop-off
    touch("finish");
    const double t0 = h.now();
    EXPECT_TRUE(body()->is_kinematic);
    EXPECT_TRUE(manager->trailers[0].get<platform::Rigidbody>()->is_kinematic);
    EXPECT_TRUE(shown("finishcam"));
    EXPECT_TRUE(shown("particles1"));
    EXPECT_TRUE(shown("finish")) << "the finish point stays";
    // The two pairs of checks put the congratulations at about 1.8 s and the reward at about 4.3
    // s, both counted from the touch.
    h.seconds(1.75);
    EXPECT_FALSE(shown("congratspanel"));
    h.seconds(t0 + 1.85 - h.now());
    EXPECT_TRUE(shown("congratspanel"));
    h.seconds(t0 + 4.25 - h.now());
    EXPECT_EQ(coins(), 0);
    h.seconds(t0 + 4.35 - h.now());
    EXPECT_EQ(coins(), 500);
    EXPECT_TRUE(shown("completepanel"));
    EXPECT_FALSE(shown("congratspanel"));
    EXPECT_FALSE(shown("adloading")) << "this level end shows no advert overlay";
    EXPECT_TRUE(vehicle.active_self()) << "and keeps the vehicle";
    EXPECT_EQ(ctl->coinss->get_text(), "500");
}

TEST_F(ForkliftMissionPoints, FinishTouchedAgainInTheSameScenePaysNoMore) {
    open(1);
    level_child(1, 0).show();
    touch("finish");
    h.seconds(1);
    touch("coin1");
    touch("finish");
    // A second reward would be due about 4.3 s after the second touch, within these 6 s. The total
    // is 500 + 20 for the coin; paying twice would give 1020.
    h.seconds(6);
    EXPECT_EQ(coins(), 520);
}

TEST_F(ForkliftMissionPoints, PublishesItselfOnCreation) {
    open(2);
    EXPECT_EQ(playerscriptForklift::Instance, vehicle.get<playerscriptForklift>());
}

}  // namespace
}  // namespace game
