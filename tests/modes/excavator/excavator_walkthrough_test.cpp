// Each excavator level played to its end on the real scene from its solution script (the sand
// missions through the held tool buttons, the driving ones through the coins and the flag),
// then one of the level-complete panel's buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "menu/AudioSystem.h"
#include "modes/excavator/excavator.h"
#include "modes/excavator/gamemanagerExcvator.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace excavator_test {
namespace {

using game::gamemanagerExcvator;
namespace handoff = game::handoff;

std::string read_solution_file(const std::string& name) {
    std::ifstream in(std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string read_solution(int level) {
    return read_solution_file("excavator_level" + std::to_string(level) + ".txt");
}

struct Walk {
    int level;
    int coins;               // 500 and 20 for each coin taken
    const char* key;         // the unlock written when the panel shows, or nullptr
    const char* button;      // the level-end button pressed afterwards
    const char* next_scene;  // where it leads
    int next_level;          // levelnoE afterwards
    bool levelpanel;         // levelpanelE afterwards
    bool modepanel;          // modepanelE afterwards
};

void PrintTo(const Walk& w, std::ostream* os) { *os << "level " << w.level; }

class ExcavatorWalkthrough : public ::testing::TestWithParam<Walk> {};

TEST_P(ExcavatorWalkthrough, LevelIsWonAndItsPanelButtonLeadsOn) {
    const Walk w = GetParam();
    sw_test::Harness h;
    handoff::levelnoE = w.level;
    h.load("gameplayExcvator");
    h.script(read_solution(w.level));

    EXPECT_EQ(h.prefs().get_int(game::keys::coins), w.coins);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(h.prefs().get_int(game::keys::lockE[k]), w.key && k == w.level + 1 ? 1 : 0)
            << game::keys::lockE[k];
    // Nothing pays twice: the level stays at its reward however long it runs on.
    h.seconds(15);
    EXPECT_EQ(h.prefs().get_int(game::keys::coins), w.coins);

    const uint64_t scene_before = h.scene().serial();
    h.engine().ads().clear_calls();
    std::string err;
    ASSERT_TRUE(h.runner().load_script(std::string("0 click ") + w.button, err, h.now())) << err;
    h.frames(2);
    ASSERT_TRUE(h.runner().script_done()) << h.runner().error();
    EXPECT_EQ(h.scene_name(), w.next_scene);
    EXPECT_NE(h.scene().serial(), scene_before);
    EXPECT_EQ(handoff::levelnoE, w.next_level);
    EXPECT_EQ(handoff::levelpanelE, w.levelpanel);
    EXPECT_EQ(handoff::modepanelE, w.modepanel);
    ASSERT_FALSE(h.ad_calls().empty());
    EXPECT_EQ(h.ad_calls().back(), "hide-banner bottom-left-rect");

    if (std::string(w.next_scene) == "gameplayExcvator") {
        // The new scene sets up the level it was sent to.
        h.frames(1);
        EXPECT_TRUE(h.find_active("level" + std::to_string(w.next_level)));
        EXPECT_TRUE(h.find_active("Instructions" + std::to_string(w.next_level)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExcavatorLevels, ExcavatorWalkthrough,
    ::testing::Values(Walk{0, 560, "lock1E", "Next", "gameplayExcvator", 1, false, false},
                      Walk{1, 500, "lock2E", "Replay", "gameplayExcvator", 1, false, false},
                      Walk{2, 500, "lock3E", "Home", "mainmenu", 2, false, false},
                      Walk{3, 540, "lock4E", "Levels", "mainmenu", 3, true, false},
                      Walk{4, 540, nullptr, "Next", "mainmenu", 4, false, true}));

// Winning the loader's level number 2 opens this mode: from that level's panel back to the
// menu, through the mode and level buttons and the garage into excavator level 0, and won.
TEST(ExcavatorFromTheMenu, TheLoaderWinOpensTheModeAndLevelZeroIsWon) {
    sw_test::Harness h;
    handoff::levelnoL = 2;
    h.load("gameplayLoader");
    h.script(read_solution_file("loader_level2.txt"));
    ASSERT_EQ(h.prefs().get_int(game::keys::excvatormode), 1);

    std::string err;
    ASSERT_TRUE(h.runner().load_script("0 click Home", err, h.now())) << err;
    while (h.scene_name() != "mainmenu" && h.now() < 120) h.runner().step();
    ASSERT_EQ(h.scene_name(), "mainmenu") << h.runner().error();
    std::string enter = read_solution_file("enter_excavator.txt");
    for (size_t p = enter.find("{LEVEL}"); p != std::string::npos; p = enter.find("{LEVEL}"))
        enter.replace(p, 7, "0");
    ASSERT_TRUE(h.runner().load_script(enter, err, h.now())) << err;
    while (h.scene_name() != "gameplayExcvator" && h.now() < 150) h.runner().step();
    ASSERT_EQ(h.scene_name(), "gameplayExcvator") << h.runner().error();
    ASSERT_TRUE(h.runner().load_script(read_solution(0), err, h.now())) << err;
    ASSERT_TRUE(h.runner().run_script(0.2)) << h.runner().error();

    std::vector<std::string> chain;
    for (const auto& l : h.trace())
        if (l.find(" scene ") != std::string::npos)
            chain.push_back(l.substr(l.find(" scene ") + 7));
    EXPECT_EQ(chain, (std::vector<std::string>{"gameplayLoader", "mainmenu", "GarageExcvator",
                                               "gameplayExcvator"}));
    EXPECT_EQ(h.prefs().get_int(game::keys::lockE[1]), 1);
    EXPECT_TRUE(h.traced("shown CompletePanel"));
}

// What the scene must hold for the controller's bounds and the hand-over to work.
// The height of the lowest corner of an object's box.
float lowest_point(platform::ObjectRef o) {
    const auto* box = o.get<platform::BoxCollider>().ptr();
    const platform::Transform& t = o.ptr()->transform();
    float lo = 1e9f;
    for (int i = 0; i < 8; ++i) {
        const platform::Vec3 corner{(i & 1 ? 0.5f : -0.5f) * box->size.x,
                                    (i & 2 ? 0.5f : -0.5f) * box->size.y,
                                    (i & 4 ? 0.5f : -0.5f) * box->size.z};
        lo = std::min(lo, t.transform_point(box->center + corner).y);
    }
    return lo;
}

class ExcavatorScene : public ::testing::Test {
protected:
    void start(int level) {
        handoff::levelnoE = level;
        h_.load("gameplayExcvator");
        h_.frames(1);
    }
    sw_test::Harness h_;
};

// Every level starts at rest: whatever is shown stands still on the ground. The driving levels
// give the truck to the player on all its wheels; in the dig levels the excavator stands on its
// tracks, its swing inside its bounds, and nothing is driven, so no driving controls show and
// the driving keys move nothing.
TEST_F(ExcavatorScene, EveryLevelStartsAtRestAndOnlyTheTruckLevelsDrive) {
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        start(level);
        h_.seconds(1);
        std::vector<std::pair<platform::ObjectRef, platform::Vec3>> bodies;
        h_.scene().for_each_object([&](platform::GameObject* o) {
            if (o->active_in_hierarchy() && o->find_component<platform::Rigidbody>())
                bodies.emplace_back(o->ref(), o->transform().position());
        });
        ASSERT_FALSE(bodies.empty());
        h_.seconds(1);
        for (const auto& [b, was] : bodies) {
            EXPECT_LT(glm::length(b.position() - was), 0.01f) << b.name() << " moves";
            // A machine stands on its wheels or tracks at its origin's height.
            if (!b.get<platform::VehicleController>()) continue;
            EXPECT_GT(b.position().y, -0.02f) << b.name() << " sinks into the ground";
            EXPECT_LT(b.position().y, 0.15f) << b.name() << " hangs above the ground";
        }
        const auto driven = h_.engine().vehicles().active_vehicle();
        if (level == 0 || level == 3) {
            ASSERT_EQ(driven.object(), h_.find_active("dumptruck"));
            EXPECT_EQ(driven->wheels_on_ground(), 6);
            continue;
        }
        EXPECT_FALSE(driven) << "the " << driven.object().name() << " is driven";
        const platform::ObjectRef active = h_.find_active("excavator");
        ASSERT_TRUE(active);
        game::excavator* exc = active.get<game::excavator>().ptr();
        ASSERT_NE(exc, nullptr);
        const double y = exc->relative_rotation(exc->body).y;
        EXPECT_GT(y, game::excavator::kSwingLeftBound);
        EXPECT_LT(y, game::excavator::kSwingRightLoadedBound);
        const platform::Vec3 before = active.position();
        h_.engine().vehicles().input().throttle = 1;
        h_.engine().vehicles().input().steer = 1;
        h_.seconds(2);
        h_.engine().vehicles().input() = {};
        EXPECT_LT(glm::length(active.position() - before), 0.05f);
    }
}

// The sand is for the tools: the pile's sand lies below the bucket's resting height inside a
// solid heap, and the truck's bed behind solid sides, so the bucket fills only when the boom
// goes down into the pile and pours only when it is raised over the truck's side.
TEST_F(ExcavatorScene, OnlyTheLoweredBucketFillsAndOnlyTheRaisedOnePours) {
    start(1);
    auto hold = [&](const char* button, double s) {
        ASSERT_TRUE(h_.runner().press(button));
        h_.seconds(s);
        ASSERT_TRUE(h_.runner().release(button));
        h_.frames(2);
    };
    std::string err;
    ASSERT_TRUE(h_.runner().load_script("0 click InstructionOK", err, h_.now())) << err;
    h_.frames(3);
    const platform::ObjectRef shell = h_.find_active("shell");
    auto lowest = [&] { return lowest_point(shell); };
    // Across the pile and on to the left bound at resting height: nothing is picked up.
    hold("SwingLeft", 2.0);
    EXPECT_FALSE(h_.find_active("sandload"));
    // Back over the pile and down as far as the boom goes: full, and resting on the heap.
    hold("SwingRight", 0.67);
    hold("BoomDown", 2.0);
    EXPECT_TRUE(h_.find_active("sandload"));
    EXPECT_GT(lowest(), 0.08f) << "the bucket sank into the pile";
    // Swung right at digging height, the truck's side stops the bucket: nothing is poured.
    hold("SwingRight", 3.0);
    EXPECT_TRUE(h_.find_active("sandload"));
    EXPECT_FALSE(h_.find_active("sand3dropheap"));
    // Back off the side, raised over it, it reaches the bed and pours.
    hold("SwingLeft", 0.3);
    hold("BoomUp", 1.5);
    hold("SwingRight", 2.0);
    EXPECT_FALSE(h_.find_active("sandload"));
    EXPECT_TRUE(h_.find_active("sand3dropheap"));
}

// However long Boom Down is held, the bucket stops on the ground, beside the parked truck as
// away from it; Boom Up then lifts it back, and the level's solution still wins from there.
TEST_F(ExcavatorScene, BoomDownStopsOnTheGroundAndTheSolutionStillWinsAfterIt) {
    for (const int level : {1, 2, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        sw_test::Harness h;
        handoff::levelnoE = level;
        h.load("gameplayExcvator");
        h.frames(1);
        std::string err;
        ASSERT_TRUE(h.runner().load_script("0.5 click InstructionOK\n", err)) << err;
        h.seconds(0.6);
        const platform::ObjectRef exc = h.find_active("excavator");
        game::excavator* ctl = exc.get<game::excavator>().ptr();
        ASSERT_NE(ctl, nullptr);
        const platform::ObjectRef shell = h.find_active("shell");
        auto lowest = [&] { return lowest_point(shell); };
        const platform::Quat rest = ctl->upperarm.ptr()->transform().local_rotation;
        const float ground = exc.position().y;
        ASSERT_TRUE(h.runner().press("BoomDown"));
        float deepest = 1e9f;
        for (int i = 0; i < 180; ++i) {
            h.frames(1);
            deepest = std::min(deepest, lowest());
        }
        ASSERT_TRUE(h.runner().release("BoomDown"));
        EXPECT_GT(deepest, ground - 0.05f) << "the bucket went into the ground";
        // Boom Up until the boom is back where it rested.
        ASSERT_TRUE(h.runner().press("BoomUp"));
        int up = 0;
        while (std::abs(glm::dot(ctl->upperarm.ptr()->transform().local_rotation, rest)) <
                   0.99999f &&
               up < 600) {
            h.frames(1);
            ++up;
        }
        ASSERT_TRUE(h.runner().release("BoomUp"));
        ASSERT_LT(up, 600) << "Boom Up cannot bring the bucket back";
        h.frames(1);
        // The solution from its first step after the briefing, which is already closed.
        std::string rest_of_it = read_solution(level);
        const std::string ok = "click InstructionOK\n";
        rest_of_it.erase(rest_of_it.find("0.5 " + ok), ok.size() + 4);
        ASSERT_TRUE(h.runner().load_script(rest_of_it, err, h.now() - 0.5)) << err;
        EXPECT_TRUE(h.runner().run_script(0)) << h.runner().error();
        EXPECT_TRUE(h.find_active("CompletePanel"));
    }
}

TEST_F(ExcavatorScene, TheHandOverLeavesTheControllerRunning) {
    start(4);
    const platform::ObjectRef level4 = h_.find("level4");
    const platform::ObjectRef exc = h_.find_active("excavator");
    ASSERT_TRUE(exc);
    for (int i = 0; i < 2; ++i)
        for (auto o = exc.parent(); o; o = o.parent())
            EXPECT_FALSE(o == level4.child(i)) << "the excavator stands inside child " << i;
    // The truck waits loaded at the parked one's place.
    EXPECT_FALSE(h_.find_active("dumptruck"));
    EXPECT_TRUE(h_.find("dumptruck").child(0).active_self());
    EXPECT_LT(glm::length(h_.find("dumptruck").position() - level4.child(0).position()), 1e-4f);
}

// The machines' own sounds follow the sound volume in every gameplay scene: with the music
// off, the engine, the pump and the horn are still heard; the scene's three gameplay sources
// keep the music volume.
TEST(GameplayAudio, MachineSoundsFollowTheSoundVolume) {
    for (const char* scene : {"gameplayForklift", "gameplayLoader", "gameplayExcvator"}) {
        SCOPED_TRACE(scene);
        sw_test::Harness h;
        h.prefs().set_float("Music", 0.0f);
        h.prefs().set_float("Music00", 1.0f);
        h.prefs().set_float("Sound", 0.6f);
        h.prefs().set_float("Sound00", 1.0f);
        h.load(scene);
        h.frames(1);
        for (const char* id : {"machine engine", "machine hydraulics", "machine horn"})
            EXPECT_FLOAT_EQ(h.find(id).get<platform::AudioSource>()->volume, 0.6f) << id;
        game::AudioSystemSet* set = nullptr;
        h.scene().for_each_object([&](platform::GameObject* o) {
            if (auto* a = o->find_component<game::AudioSystemSet>()) set = a;
        });
        ASSERT_NE(set, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(set->SoundClipS[i]->volume, 0.0f);
    }
}

TEST_F(ExcavatorScene, TheHornButtonSoundsTheHorn) {
    start(0);
    h_.script("0.05 click InstructionOK\n0.3 click Horn\n");
    h_.frames(2);
    bool horn = false;
    for (auto& p : h_.engine().audio().plays()) horn = horn || p.source == "machine horn";
    EXPECT_TRUE(horn);
}

}  // namespace
}  // namespace excavator_test
