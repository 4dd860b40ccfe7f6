// The props as they stand in the real levels: the crane in the loader's last level with its
// panel of held buttons, a set of guide arrows in every level, the checkpoints on the routes and
// the reveal of the way on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "props/ArrowMove.h"
#include "props/crane.h"
#include "state/handoff.h"

namespace props_test {
namespace {

using game::crane;
namespace handoff = game::handoff;
using platform::GameObject;
using platform::ObjectRef;
using platform::Rect;

constexpr int kCraneLevel = 4;

// Clicks a button through the real pointer path; the press lands in the next frame.
void click(sw_test::Harness& h, const std::string& name) {
    std::string err;
    ASSERT_TRUE(h.runner().load_script("0 click " + name, err, h.now())) << err;
    h.frames(2);
    ASSERT_TRUE(h.runner().script_done()) << h.runner().error();
}

class PropsCraneLevel : public ::testing::Test {
public:
    void SetUp() override {
        handoff::levelnoL = kCraneLevel;
        h.load("gameplayLoader");
        h.frames(1);
    }
    crane& c() { return *h.component<crane>("crane"); }
    double outer_x() { return c().outerarm.rotation().x; }
    double middle_z() { return c().middlearm.position().z; }
    double inner_z() { return c().innerarm.position().z; }

    // Length along its own forward axis by which a sliding arm's section overlaps the section
    // it slides in, in the prefab's units: the outer section is 5.5 long, the middle 5, the
    // inner 4.5, each starting at its arm's origin.
    static double overlap(const ObjectRef& arm, double parent_len, double len) {
        const double z = arm.local_position().z;
        return std::min(parent_len, z + len) - std::max(0.0, z);
    }
    double worst_hold = 1e9;  // the least overlap seen
    void watch_hold() {
        worst_hold = std::min(
            {worst_hold, overlap(c().middlearm, 5.5, 5.0), overlap(c().innerarm, 5.0, 4.5)});
    }

    sw_test::Harness h;
};

struct Hold {
    const char* button;
    double (PropsCraneLevel::*value)();
    double limit;
    int sign;     // +1: the held button raises the value towards its limit
    double step;  // the most the value changes in a frame
};

// The order takes every sliding arm to its farthest reach: the inner arm out with the boom up
// and the middle arm in, the middle arm out with the boom up, the inner arm in with the middle
// arm out.
const Hold kHolds[] = {
    {"CraneUp", &PropsCraneLevel::outer_x, crane::kOuterArmUp, -1, 0.001},
    {"CraneTipOut", &PropsCraneLevel::inner_z, crane::kInnerArmOut, +1, 0.09},
    {"CraneMidOut", &PropsCraneLevel::middle_z, crane::kMiddleArmOut, +1, 0.09},
    {"CraneDown", &PropsCraneLevel::outer_x, crane::kOuterArmDown, +1, 0.001},
    {"CraneTipIn", &PropsCraneLevel::inner_z, crane::kInnerArmIn, -1, 0.09},
    {"CraneMidIn", &PropsCraneLevel::middle_z, crane::kMiddleArmIn, -1, 0.09},
};

TEST_F(PropsCraneLevel, EachHeldButtonTakesItsPartToItsWorldLimitAndTheArmsHoldTogether) {
    // The instruction panel lies over the crane's buttons until it is closed.
    const double x0 = outer_x();
    ASSERT_TRUE(h.runner().press("CraneUp"));
    h.frames(30);
    ASSERT_TRUE(h.runner().release("CraneUp"));
    h.frames(1);
    EXPECT_EQ(outer_x(), x0);
    EXPECT_FALSE(crane::outerarmup);
    click(h, "InstructionOK");

    // The crane stands where its limits are: at rest the middle arm sits just at its in-limit.
    EXPECT_LE(middle_z(), crane::kMiddleArmIn);
    EXPECT_GT(middle_z(), crane::kMiddleArmIn - 0.05);

    for (const Hold& m : kHolds) {
        SCOPED_TRACE(m.button);
        const double start = (this->*m.value)();
        h.engine().debug_log().clear();
        ASSERT_TRUE(h.runner().press(m.button));
        int frames = 0;
        double last = start;
        // Held until the value has stood still for half a second.
        for (int still = 0; still < 30 && frames < 3000; ++frames) {
            h.frames(1);
            watch_hold();
            const double v = (this->*m.value)();
            still = v == last ? still + 1 : 0;
            last = v;
        }
        ASSERT_TRUE(h.runner().release(m.button));
        h.frames(1);
        ++frames;
        ASSERT_LT(frames, 3000) << "still moving";
        // It went the whole way from where it started, to the limit and at most a step past.
        EXPECT_GT((last - start) * m.sign, 10 * m.step);
        EXPECT_GE((last - m.limit) * m.sign, 0.0);
        EXPECT_LE((last - m.limit) * m.sign, m.step);
        // One line a frame, held or not: the inner arm's world z, which nothing moved since.
        const auto& lines = h.engine().debug_log().lines();
        ASSERT_EQ(lines.size(), static_cast<size_t>(frames));
        EXPECT_EQ(std::stof(lines.back()), c().innerarm.position().z);
    }
    // The sliding arms never come out of the arms they slide in: at least half a unit of each
    // section stays inside its parent's.
    EXPECT_GE(worst_hold, 0.5);
}

constexpr float W = 1280, H = 720;

bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The crane's panel shows with its level only, and none of its buttons lies under the on-screen
// driving controls, the banners or another button that the level shows.
TEST(PropsCranePanel, ShowsWithItsLevelOnlyAndKeepsClearOfTheOtherControls) {
    const std::vector<std::pair<const char*, Rect>> taken = {
        {"left arrows", {{24, 24}, {288, 144}}},
        {"right arrows", {{W - 144, 24}, {W - 24, 288}}},
        {"steering wheel", {{24, 24}, {264, 264}}},
        {"pedals", {{W - 248, 24}, {W - 24, 204}}},
        {"top-left banner", {{0, H - 50}, {320, H}}},
        {"top-right banner", {{W - 320, H - 50}, {W, H}}},
        {"bottom-left rectangle banner", {{0, 0}, {300, 250}}},
    };
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("loader level " + std::to_string(level));
        sw_test::Harness h;
        handoff::levelnoL = level;
        h.load("gameplayLoader");
        h.frames(1);
        click(h, "InstructionOK");
        std::vector<GameObject*> crane_buttons, others;
        h.scene().for_each_object([&](GameObject* o) {
            if (!o->active_in_hierarchy() || !o->find_component<platform::Button>()) return;
            const bool ours = o->parent() && o->parent()->name() == "CranePanel";
            (ours ? crane_buttons : others).push_back(o);
        });
        ASSERT_EQ(crane_buttons.size(), level == kCraneLevel ? 6u : 0u);
        h.engine().debug_log().clear();
        h.frames(3);
        EXPECT_EQ(h.engine().debug_log().lines().size(), level == kCraneLevel ? 3u : 0u)
            << "the crane runs with its level only";

        auto rect = [](GameObject* o) {
            return o->find_component<platform::RectTransform>()->canvas_rect();
        };
        for (GameObject* b : crane_buttons) {
            const Rect r = rect(b);
            EXPECT_TRUE(r.min.x >= 0 && r.min.y >= 0 && r.max.x <= W && r.max.y <= H) << b->name();
            for (const auto& [what, area] : taken)
                EXPECT_FALSE(overlaps(r, area)) << b->name() << " lies under the " << what;
            for (GameObject* o : others)
                EXPECT_FALSE(overlaps(r, rect(o))) << b->name() << " lies on " << o->name();
            for (GameObject* o : crane_buttons)
                EXPECT_TRUE(o == b || !overlaps(r, rect(o))) << b->name() << " on " << o->name();
        }
    }
}

struct Level {
    const char* scene;
    int* levelno;
    int level;
};

std::vector<Level> all_levels() {
    std::vector<Level> v;
    for (int n = 0; n <= 4; ++n) {
        v.push_back({"gameplayForklift", &handoff::levelnoF, n});
        v.push_back({"gameplayLoader", &handoff::levelnoL, n});
        v.push_back({"gameplayExcvator", &handoff::levelnoE, n});
    }
    return v;
}

// Every level shows one set of guide arrows of its own: all three arrows are there, start
// hidden, and take their turns once the level has run for a step.
TEST(PropsGuideArrows, EveryLevelShowsOneSetOfItsOwn) {
    for (const Level& l : all_levels()) {
        SCOPED_TRACE(std::string(l.scene) + " level " + std::to_string(l.level));
        sw_test::Harness h;
        *l.levelno = l.level;
        h.load(l.scene);
        h.frames(1);
        std::vector<game::ArrowMove*> sets;
        h.scene().for_each_object([&](GameObject* o) {
            if (auto* a = o->find_component<game::ArrowMove>(); a && o->active_in_hierarchy())
                sets.push_back(a);
        });
        ASSERT_EQ(sets.size(), 1u);
        const game::ArrowMove& a = *sets[0];
        const ObjectRef arrows[] = {a.Arrowone, a.Arrotwo, a.Arrowthree};
        for (const ObjectRef& arrow : arrows) {
            ASSERT_TRUE(arrow);
            EXPECT_FALSE(arrow.active_self());
        }
        ASSERT_GT(a.Speed, 0);
        for (int turn = 0; turn < 3; ++turn) {
            h.seconds(a.Speed);
            h.frames(1);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(arrows[i].active_in_hierarchy(), i == turn) << "turn " << turn;
        }
    }
}

struct Pickup {
    const char* scene;
    int* levelno;
    int level;
    const char* vehicle;
    const char* checkpoint;
};

// The checkpoints on the routes sound from the scene's sound source, which stays when they go.
TEST(PropsCheckpoints, TheRoutesCheckpointsSoundFromASourceThatStays) {
    const Pickup pickups[] = {
        {"gameplayLoader", &handoff::levelnoL, 0, "loader", "checkpoint0a"},
        {"gameplayExcvator", &handoff::levelnoE, 0, "dumptruck", "checkpoint0a"},
        {"gameplayExcvator", &handoff::levelnoE, 3, "dumptruck", "checkpoint3a"},
    };
    for (const Pickup& p : pickups) {
        SCOPED_TRACE(std::string(p.scene) + " level " + std::to_string(p.level));
        sw_test::Harness h;
        *p.levelno = p.level;
        h.load(p.scene);
        h.frames(1);
        click(h, "InstructionOK");
        ASSERT_TRUE(h.find_active(p.checkpoint));
        h.engine().audio().clear();
        ASSERT_TRUE(h.runner().put(p.vehicle, p.checkpoint));
        h.frames(2);
        EXPECT_FALSE(h.find(p.checkpoint));
        const auto& plays = h.engine().audio().plays();
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].source, "SoundSource");
        EXPECT_EQ(plays[0].clip, "coin");
        const auto* source = h.component<platform::AudioSource>("SoundSource");
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->playing());
    }
}

// Past the second gate of the loader's first level, the way on to the finish appears.
TEST(PropsReveal, TheLoadersFirstLevelShowsTheWayOnPastItsSecondGate) {
    sw_test::Harness h;
    handoff::levelnoL = 0;
    h.load("gameplayLoader");
    h.frames(1);
    click(h, "InstructionOK");
    EXPECT_FALSE(h.find_active("waymarkers0"));
    ASSERT_TRUE(h.runner().put("loader", "wayreveal0"));
    h.frames(2);
    EXPECT_TRUE(h.find_active("waymarkers0"));
}

}  // namespace
}  // namespace props_test
