/*
 * Runs the forklift level manager on its real scene and checks the state it leaves in objects,
 * materials, ad calls and saved values. Opening a level through the shared fixture lets the
 * manager's set-up run. The tests then call its pause, resume and next methods directly and move
 * the scene clock by hand to look on both sides of each delay. The chosen level and colour scheme
 * reach the manager through globals, so they have to be set before the scene's first frame.
 */
#include "modes/forklift/gamemanagerForklift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forklift_scene.h"
#include "garage/storeF.h"
#include "platform/render/render.h"
#include "state/handoff.h"

namespace game {
namespace {

using platform::Color;
using platform::MeshRenderer;
using platform::ObjectRef;
using platform::Rigidbody;

using ForkliftManager = forklift_test::ForkliftScene;

struct SetupCase {
    int level;
    int marker;         // start markers used, -1 when the truck is left alone
    int cargo;          // trailer child shown, -1 none
    const char* dress;  // the trailer's dressing afterwards
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << "level " << c.level; }

// WithParamInterface adds the parameter to a fixture that is already a test class, so the cases
// share the scene helpers with the plain tests.
class ForkliftManagerSetup : public forklift_test::ForkliftScene,
                             public ::testing::WithParamInterface<SetupCase> {};

TEST_P(ForkliftManagerSetup, ShowsTheLevelAndPlacesAndDressesTheTruckAndTrailer) {
    const SetupCase c = GetParam();
    open(c.level);
    // Exactly one root and one panel may be active: for level 3, index 3 is expected on and 0, 1,
    // 2 and 4 off.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(manager->levels[k].active_self(), k == c.level) << "level root " << k;
        EXPECT_EQ(manager->instructionpanel[k].active_self(), k == c.level) << "panel " << k;
    }
    const ObjectRef truck = manager->trucks[0];
    const ObjectRef trailer = manager->trailers[0];
    if (c.marker >= 0) {
        EXPECT_TRUE(truck.active_self());
        EXPECT_TRUE(trailer.active_self());
        const ObjectRef tm = manager->truckstartpos[c.marker];
        const ObjectRef rm = manager->trailerstartpos[c.marker];
        EXPECT_LT(glm::distance(truck.position(), tm.position()), 1e-4f);
        EXPECT_LT(glm::distance(trailer.position(), rm.position()), 1e-4f);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared; it is 1 when the two match.
        EXPECT_GT(std::abs(glm::dot(truck.rotation(), tm.rotation())), 0.99999f);
        EXPECT_GT(std::abs(glm::dot(trailer.rotation(), rm.rotation())), 0.99999f);
    } else {
        // The stone levels leave the truck and trailer as the scene has them.
        EXPECT_FALSE(truck.active_self());
        EXPECT_FALSE(trailer.active_self());
        EXPECT_EQ(truck.position(), (platform::Vec3{30, -66, 30}));
    }
    // With cargo -1 both comparisons are false, so both children must be hidden; with cargo 1,
    // child 0 is hidden and child 1 shown.
    EXPECT_EQ(trailer.child(0).active_self(), c.cargo == 0);
    EXPECT_EQ(trailer.child(1).active_self(), c.cargo == 1);
    const ObjectRef dressed = trailer.child(2);
    for (const ObjectRef& part : {dressed, dressed.child(0), dressed.child(1)})
        EXPECT_EQ(part.get<MeshRenderer>()->material.name(), c.dress);
    EXPECT_EQ(h.ad_calls(),
              (std::vector<std::string>{"hide-banner top-left", "hide-banner top-right"}));
    EXPECT_FLOAT_EQ(h.engine().time().time_scale(), 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, ForkliftManagerSetup,
                         ::testing::Values(SetupCase{0, 0, -1, "trailer_dress_a"},
                                           SetupCase{1, 1, 0, "trailer_dress_b"},
                                           SetupCase{2, -1, -1, "trailer_dress_a"},
                                           SetupCase{3, 3, 1, "trailer_dress_a"},
                                           SetupCase{4, -1, -1, "trailer_dress_a"}));

TEST_F(ForkliftManager, PaintsTheForkliftFromTheChosenScheme) {
    const struct {
        int scheme;
        Color expected;
    } cases[] = {{0, Color::rgba8(31, 229, 20)},
                 {1, Color::rgba8(200, 200, 30)},
                 {2, Color::rgba8(241, 34, 19)},
                 {3, Color::rgba8(1, 2, 3)}};  // unknown: keeps what the material had
    for (const auto& c : cases) {
        // The scene is loaded by hand here because the material has to be overwritten between the
        // load and the first frame, when the manager paints it.
        storeF::F = c.scheme;
        game::handoff::levelnoF = 0;
        h.load("gameplayForklift");
        const platform::MaterialRef mat =
            h.find("GameManager").get<gamemanagerForklift>()->forkliftmat;
        // This colour matches none of the three schemes, so a scheme that failed to paint would
        // show, and scheme 3 passes only if the material is left untouched.
        mat.set_main_color(Color::rgba8(1, 2, 3));  // before the set-up runs
        h.frames(1);
        EXPECT_EQ(mat.main_color(), c.expected) << "scheme " << c.scheme;
    }
}

// The bodies the pause freezes, by level.
struct FreezeCase {
    int level;
    std::vector<std::string> frozen;  // object ids-by-meaning: "truck" or "forklift"
};
void PrintTo(const FreezeCase& c, std::ostream* os) { *os << "level " << c.level; }

class ForkliftManagerPause : public forklift_test::ForkliftScene,
                             public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(ForkliftManagerPause, OverlayForASecondThenFreezesUntilResume) {
    const FreezeCase c = GetParam();
    open(c.level);
    h.engine().ads().clear_calls();
    const auto truck_body = manager->trucks[0].get<Rigidbody>();
    const auto kinematic = [&](const std::string& what) {
        // Every name other than "truck" reads the forklift's body, so a misspelt entry in the
        // table would test the forklift.
        return what == "truck" ? truck_body->is_kinematic : body()->is_kinematic;
    };
    const bool truck_frozen =
        std::find(c.frozen.begin(), c.frozen.end(), "truck") != c.frozen.end();

    manager->pausee();
    EXPECT_TRUE(shown("adloading"));
    // The two waits straddle the one-second delay: 0.95 s is still before it, and 1.05 s is past
    // it.
    h.seconds(0.95);
    EXPECT_TRUE(shown("adloading"));
    EXPECT_FALSE(shown("pausepanel"));
    EXPECT_TRUE(h.ad_calls().empty()) << "play goes on under the overlay";
    h.seconds(0.1);
    EXPECT_FALSE(shown("adloading"));
    EXPECT_TRUE(shown("pausepanel"));
    EXPECT_EQ(h.ad_calls(),
              (std::vector<std::string>{"interstitial", "show-banner top-right",
                                        "show-banner top-left", "show-banner bottom-left-rect"}));
    for (const auto& f : c.frozen) EXPECT_TRUE(kinematic(f)) << f;
    // Checks the other direction too: on levels 2 and 4 the truck's body must not be frozen.
    EXPECT_EQ(truck_body->is_kinematic, truck_frozen);
    // The pause freezes bodies, not the clock, so timed sequences already started keep running.
    EXPECT_FLOAT_EQ(h.engine().time().time_scale(), 1);

    h.engine().ads().clear_calls();
    manager->resume();
    // No frame runs after resume, so the release, the hidden panel and the banner calls must all
    // happen within the call itself.
    for (const auto& f : c.frozen) EXPECT_FALSE(kinematic(f)) << f;
    EXPECT_FALSE(shown("pausepanel"));
    EXPECT_EQ(h.ad_calls(),
              (std::vector<std::string>{"hide-banner top-left", "hide-banner top-right",
                                        "hide-banner bottom-left-rect"}));
}

INSTANTIATE_TEST_SUITE_P(Levels, ForkliftManagerPause,
                         ::testing::Values(FreezeCase{0, {"truck", "forklift"}},
                                           FreezeCase{1, {"truck", "forklift"}},
                                           FreezeCase{2, {"forklift"}},
                                           FreezeCase{3, {"forklift", "truck"}},
                                           FreezeCase{4, {"forklift"}}));

// The second pause neither restarts nor replaces the first. They start at 0 and 0.5 s and fall due
// at 1 and 1.5 s, both inside the 1.6 s that are run.
TEST_F(ForkliftManager, TwoPausesWithinTheSecondRunTwoPauseSequences) {
    open(0);
    h.engine().ads().clear_calls();
    manager->pausee();
    h.seconds(0.5);
    manager->pausee();
    h.seconds(1.1);
    EXPECT_EQ(std::count(h.ad_calls().begin(), h.ad_calls().end(), "interstitial"), 2);
    EXPECT_EQ(std::count(h.ad_calls().begin(), h.ad_calls().end(), "show-banner top-left"), 2);
}

TEST_F(ForkliftManager, ALevelEndRunningUnderThePauseStillPays) {
    open(1);
    // The drive to the drop-off is skipped, so the finish has to be shown by hand before it is
    // touched.
    level_child(1, 0).show();  // the finish, as after the drop-off
    touch("finish");
    h.seconds(0.5);
    manager->pausee();
    h.seconds(3.9);  // 4.3 s after the finish
    EXPECT_TRUE(shown("pausepanel"));
    EXPECT_TRUE(shown("completepanel"));
    // Just the level reward, as no coin was picked up on the way.
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(h.prefs().get_int("lock2F"), 1);
}

TEST_F(ForkliftManager, NextOnTheLastLevelAsksForTheModePanel) {
    open(4);
    manager->next();
    // There is no level 5, so the number stays at 4 and the menu is asked for its mode panel
    // instead.
    EXPECT_EQ(game::handoff::levelnoF, 4);
    EXPECT_TRUE(handoff::modepanelF);
    // The load is only requested by the call and takes place in the following frame, so the
    // pending scene must be read before that frame runs.
    EXPECT_EQ(h.engine().pending_scene(), std::optional<std::string>("mainmenu"));
    h.frames(1);
    EXPECT_EQ(h.scene_name(), "mainmenu");

    // The ordinary case for contrast: from level 2 the number goes up to 3 and the same gameplay
    // scene is loaded again.
    open(2);
    manager->next();
    EXPECT_EQ(game::handoff::levelnoF, 3);
    EXPECT_EQ(h.engine().pending_scene(), std::optional<std::string>("gameplayForklift"));
}

}  // namespace
}  // namespace game
