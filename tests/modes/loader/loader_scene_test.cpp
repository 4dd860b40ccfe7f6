// The loader mode on its real scene: the level set-up, the mission points and their time lines,
// the barrier gates, the pause and the once-only reward.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "garage/storeL.h"
#include "modes/loader/gamemanagerLoader.h"
#include "modes/loader/playerscriptLoader.h"
#include "modes/loader/wheelloader.h"
#include "platform/core/animation.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/ui/fill_bar.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace game {
namespace {

using platform::ObjectRef;
using platform::Rigidbody;

class LoaderScene : public ::testing::Test {
protected:
    void start(int level) {
        handoff::levelnoL = level;
        h.load("gameplayLoader");
        h.frames(1);
    }
    gamemanagerLoader& gm() { return *h.component<gamemanagerLoader>("GameManager"); }
    ObjectRef obj(const std::string& name) { return h.find(name); }
    bool shown(const std::string& name) { return static_cast<bool>(h.find_active(name)); }
    Rigidbody& body(const std::string& name) { return *h.component<Rigidbody>(name); }
    double clock() { return h.engine().time().time(); }
    void until(double t) {
        while (clock() < t - 1e-9) h.frames(1);
    }
    // Moves a vehicle into a trigger; the event comes in the next frame's physics step, whose
    // clock this returns.
    double put(const std::string& vehicle, const std::string& target) {
        EXPECT_TRUE(h.runner().put(vehicle, target)) << vehicle << " into " << target;
        h.frames(1);
        return clock();
    }
    void move_away(const std::string& vehicle) {
        obj(vehicle).set_position({-40, 0, -40});
        h.frames(1);
    }
    void click(const std::string& name) {
        std::string err;
        ASSERT_TRUE(h.runner().load_script("0 click " + name, err, h.now())) << err;
        h.frames(2);
        ASSERT_TRUE(h.runner().script_done()) << h.runner().error();
    }

    sw_test::Harness h;
};

struct LevelCase {
    int level;
    bool loader_shown;
    bool truck_shown;
    bool truck_load_shown;
};
void PrintTo(const LevelCase& s, std::ostream* os) { *os << "level " << s.level; }

class LoaderLevelSetup : public LoaderScene, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoaderLevelSetup, ShowsTheLevelPaintsBothVehiclesAndPlacesTheDrivenOne) {
    const LevelCase s = GetParam();
    storeL::L = 2;
    h.engine().time().set_time_scale(0.25f);
    handoff::levelnoL = s.level;
    h.load("gameplayLoader");
    const platform::Vec3 loader_before = obj("loader").position();
    const platform::Vec3 truck_before = obj("dumptruck").position();
    h.frames(1);

    EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
    EXPECT_EQ(gamemanagerLoader::getvar.ptr(), &gm());
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(shown("level" + std::to_string(n)), n == s.level) << "level root " << n;
        EXPECT_EQ(shown("Instructions" + std::to_string(n)), n == s.level) << "panel " << n;
    }
    // Both paints in every level, also the one of the hidden vehicle.
    EXPECT_EQ(gm().loadermat.main_texture().name(), "loader_tex2");
    EXPECT_EQ(gm().truckmat.main_texture().name(), "truck_tex2");

    EXPECT_EQ(shown("loader"), s.loader_shown);
    EXPECT_EQ(shown("dumptruck"), s.truck_shown);
    // The tool buttons ride with the loader: a truck level shows none that would do nothing.
    EXPECT_EQ(shown("LoaderButtons"), s.loader_shown);
    EXPECT_EQ(gm().truck.child(0).active_self(), s.truck_load_shown);  // the load in its bed
    if (s.level == 0) {
        // Level 0 drives the vehicles as the scene has them: nothing moved.
        EXPECT_EQ(obj("loader").position(), loader_before);
        EXPECT_EQ(obj("dumptruck").position(), truck_before);
    } else {
        const ObjectRef driven = obj(s.loader_shown ? "loader" : "dumptruck");
        const ObjectRef marker = gm().startpos[s.level];
        EXPECT_EQ(driven.position(), marker.position());
        EXPECT_EQ(driven.rotation(), marker.rotation());
    }
    const auto& calls = h.ad_calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "hide-banner top-left");
    EXPECT_EQ(calls.back(), "hide-banner top-right");
}

INSTANTIATE_TEST_SUITE_P(LoaderLevels, LoaderLevelSetup,
                         ::testing::Values(LevelCase{0, true, false, false},
                                           LevelCase{1, true, false, false},
                                           LevelCase{2, false, true, false},
                                           LevelCase{3, true, false, false},
                                           LevelCase{4, false, true, true}));

// The work points need the tools: with the arms left at rest the loader drives up to the heap
// or the hopper and stops against it, short of the volume, and nothing starts.
struct ToolCase {
    int level;
    const char* route;   // script lines that bring the loader near the point, arms at rest
    const char* target;  // the point's volume
    const char* bar;     // the fill bar its bucket cycle would show
};
void PrintTo(const ToolCase& c, std::ostream* os) { *os << "level " << c.level << " " << c.target; }

class LoaderToolPoints : public LoaderScene, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(LoaderToolPoints, TheChassisAloneDoesNotReachThePoint) {
    const ToolCase c = GetParam();
    start(c.level);
    obj("unloadarea" + std::to_string(c.level)).show();
    std::string err;
    ASSERT_TRUE(h.runner().load_script(std::string("0.1 click InstructionOK\n") + c.route +
                                           "\n0.2 drive-to " + c.target + " 0.5 12\n",
                                       err, h.now()))
        << err;
    EXPECT_FALSE(h.runner().run_script());
    EXPECT_NE(h.runner().error().find(std::string("did not reach '") + c.target + "'"),
              std::string::npos)
        << h.runner().error();
    EXPECT_TRUE(shown(c.target));
    EXPECT_FALSE(shown(c.bar));
    EXPECT_FALSE(playerscriptLoader::throughstones);
    // It was stopped by the heap or the hopper, not short of them.
    const platform::Vec3 at = obj("loader").position();
    const platform::Vec3 goal =
        h.find_active(c.target).ptr()->find_component<platform::BoxCollider>()->world_center();
    EXPECT_LT(glm::length(platform::Vec2{goal.x - at.x, goal.z - at.z}), 6.5f);
}

INSTANTIATE_TEST_SUITE_P(
    LoaderLevels, LoaderToolPoints,
    ::testing::Values(ToolCase{1, "", "loaderdrag", "FillBar1"},
                      ToolCase{3, "", "loaderdrag", "FillBar1"},
                      ToolCase{1, "0.15 drive-to 4 10 0.5 20", "loaderfinish", "FillBar2"},
                      ToolCase{3, "0.15 drive-to -1 6 0.5 20\n0.16 drive-to -8 30 0.5 30",
                               "loaderfinish", "FillBar2"}));

TEST_F(LoaderScene, LoadingPointTimeLine) {
    start(1);
    const double t0 = put("loader", "loaderdrag");
    EXPECT_FLOAT_EQ(body("loader").drag, 5);
    EXPECT_FALSE(shown("LoaderButtons"));
    EXPECT_FALSE(shown("GameplayButtons"));
    EXPECT_TRUE(shown("FillBar1"));
    EXPECT_TRUE(shown("pile"));  // the loader's own load
    EXPECT_TRUE(playerscriptLoader::throughstones);
    EXPECT_TRUE(wheelloader::bucketdown);
    h.frames(1);
    EXPECT_FALSE(shown("loaderdrag"));  // the pile is taken

    until(t0 + 16.95);
    EXPECT_FALSE(shown("LoaderButtons"));
    EXPECT_FALSE(shown("unloadarea1"));
    until(t0 + 17);
    EXPECT_TRUE(shown("LoaderButtons"));
    EXPECT_TRUE(shown("GameplayButtons"));
    EXPECT_FALSE(shown("FillBar1"));
    EXPECT_TRUE(shown("unloadarea1"));  // child 1 of the level root

    until(t0 + 18.95);
    EXPECT_FLOAT_EQ(body("loader").drag, 5);
    EXPECT_TRUE(shown("pile"));
    until(t0 + 19);
    EXPECT_FLOAT_EQ(body("loader").drag, 0.01f);
    EXPECT_FALSE(shown("pile"));
}

TEST_F(LoaderScene, UnloadingPointTimeLineEndsTheLevelOnce) {
    start(1);
    obj("unloadarea1").show();
    const double t0 = put("loader", "loaderfinish");
    EXPECT_FLOAT_EQ(body("loader").drag, 10);
    EXPECT_FALSE(shown("LoaderButtons"));
    EXPECT_FALSE(shown("GameplayButtons"));
    EXPECT_TRUE(shown("FillBar2"));
    EXPECT_TRUE(shown("pile"));

    // The bar fills over the twelve seconds of unloading and, once shown, nothing hides it.
    until(t0 + 6);
    EXPECT_NEAR(obj("FillBar2").get<platform::FillBar>()->fraction(), 0.5f, 0.02f);
    until(t0 + 11.95);
    EXPECT_TRUE(shown("FillBar2"));
    EXPECT_FALSE(shown("CongratsPanel"));
    until(t0 + 12);
    EXPECT_TRUE(shown("CongratsPanel"));
    EXPECT_TRUE(shown("FillBar2"));
    until(t0 + 14.45);
    EXPECT_EQ(h.prefs().get_int(keys::coins), 0);
    EXPECT_FALSE(shown("CompletePanel"));
    until(t0 + 14.5);
    EXPECT_EQ(h.prefs().get_int(keys::coins), 500);
    EXPECT_TRUE(shown("CompletePanel"));
    EXPECT_FALSE(shown("CongratsPanel"));
    EXPECT_EQ(h.prefs().get_int(keys::lockL[2]), 1);

    // The bucket cycle still ends at 17 s behind the panel; the bar stays.
    until(t0 + 17);
    EXPECT_TRUE(shown("LoaderButtons"));
    h.seconds(10);
    EXPECT_TRUE(shown("FillBar2"));
    EXPECT_EQ(h.prefs().get_int(keys::coins), 500);
}

TEST_F(LoaderScene, BarrierOpensWhileInsideAndClosesAfter) {
    start(0);
    const ObjectRef open = obj("gate1open");
    const ObjectRef closed = obj("gate1closed");
    auto* anim = open.ptr()->find_component<platform::Animation>();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        put("loader", "gate1");
        EXPECT_TRUE(open.active_self());
        EXPECT_FALSE(closed.active_self());
        EXPECT_TRUE(anim->enabled());
        h.seconds(0.5);  // the boom rises from closed every time
        EXPECT_NEAR(platform::euler_angles_of(open.local_rotation()).z, 40, 1.5);

        move_away("loader");
        EXPECT_FALSE(open.active_self());
        EXPECT_TRUE(closed.active_self());
        EXPECT_FALSE(anim->enabled());
    }
}

TEST_F(LoaderScene, PauseShowsTheOverlayThenFreezesTheThreeBodies) {
    start(2);
    click("InstructionOK");
    h.engine().ads().clear_calls();
    click("PauseButton");
    const double t0 = clock();
    EXPECT_TRUE(shown("AdLoading"));
    until(t0 + 0.95);
    EXPECT_TRUE(shown("AdLoading"));
    EXPECT_FALSE(shown("PausePanel"));
    EXPECT_TRUE(h.ad_calls().empty());
    until(t0 + 1);
    EXPECT_FALSE(shown("AdLoading"));
    EXPECT_TRUE(shown("PausePanel"));
    EXPECT_EQ(h.ad_calls(), std::vector<std::string>{"interstitial"});  // and no banner
    EXPECT_TRUE(body("loader").is_kinematic);
    EXPECT_TRUE(body("dumptruck").is_kinematic);
    EXPECT_TRUE(body("pallet").is_kinematic);  // level 0's body, whatever the level
    EXPECT_EQ(h.engine().time().time_scale(), 1.0f);

    h.engine().ads().clear_calls();
    click("Resume");
    EXPECT_FALSE(body("loader").is_kinematic);
    EXPECT_FALSE(body("dumptruck").is_kinematic);
    EXPECT_FALSE(body("pallet").is_kinematic);
    EXPECT_FALSE(shown("PausePanel"));
    EXPECT_EQ(h.ad_calls(),
              (std::vector<std::string>{"hide-banner top-left", "hide-banner top-right",
                                        "hide-banner bottom-left-rect"}));
}

TEST_F(LoaderScene, LevelEndRunningUnderThePauseStillPays) {
    start(0);
    put("loader", "finish0");
    EXPECT_FLOAT_EQ(body("loader").drag, 3);
    EXPECT_TRUE(shown("FinishCamera"));
    EXPECT_EQ(h.component<platform::MeshRenderer>("finish0")->material.name(), "green");
    click("InstructionOK");
    click("PauseButton");
    h.seconds(5);
    EXPECT_TRUE(shown("PausePanel"));
    EXPECT_TRUE(shown("CompletePanel"));
    EXPECT_EQ(h.prefs().get_int(keys::coins), 500);
}

TEST_F(LoaderScene, FinishEnteredAgainPaysNothingMore) {
    start(0);
    put("loader", "finish0");
    move_away("loader");
    h.seconds(1);
    put("loader", "finish0");
    h.seconds(4.4);
    EXPECT_TRUE(shown("CompletePanel"));
    EXPECT_EQ(h.prefs().get_int(keys::coins), 500);
    // The second entry brings back no congratulations over the finished level either.
    h.seconds(6);
    EXPECT_FALSE(shown("CongratsPanel"));
    EXPECT_EQ(h.prefs().get_int(keys::coins), 500);
}

TEST_F(LoaderScene, TwoCoinsCloseTogetherPayTwentyEach) {
    start(4);
    const double t0 = put("dumptruck", "coin4_1");
    EXPECT_TRUE(shown("CoinPickup"));
    until(t0 + 0.5);
    put("dumptruck", "coin4_2");
    until(t0 + 1.5);
    EXPECT_EQ(h.prefs().get_int(keys::coins), 20);
    EXPECT_FALSE(shown("CoinPickup"));  // the first payment hides it already
    h.frames(1);
    EXPECT_EQ(h.component<platform::Text>("CoinLabel")->get_text(), "20");
    until(t0 + 2.05);
    EXPECT_EQ(h.prefs().get_int(keys::coins), 40);
    h.frames(1);
    EXPECT_EQ(h.component<platform::Text>("CoinLabel")->get_text(), "40");
}

// The near view sees over the machine: the line from the eye to the bucket's lip passes above
// the cab's roof, so the work in front is in view.
TEST_F(LoaderScene, TheNearViewLooksOverTheCabAtTheBucket) {
    start(0);
    h.engine().vehicles().set_camera_view(platform::FollowCamera::Near);
    auto cam = h.engine().vehicles().active_camera();
    ASSERT_TRUE(cam);
    h.frames(90);
    const ObjectRef loader = h.engine().vehicles().active_vehicle().object();
    const platform::Transform& t = loader.ptr()->transform();
    const glm::quat to_local = glm::inverse(t.rotation());
    const auto local = [&](platform::Vec3 w) { return to_local * (w - t.position()); };
    const platform::Vec3 eye = local(cam.object().position());
    const platform::Vec3 bucket = local(obj("bucket").position());
    // The loader faces -z; its cab roof reaches 0.5 m ahead of the origin, 3.2 m up.
    ASSERT_GT(eye.z, 1.1f) << "the eye is behind the cab";
    const float at = (eye.z + 0.5f) / (eye.z - bucket.z);
    EXPECT_GT(eye.y + (bucket.y - eye.y) * at, 3.2f) << "the cab's roof hides the bucket";
}

}  // namespace
}  // namespace game
