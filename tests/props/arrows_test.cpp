// Guide arrows: one arrow at a time, in order, each for `Speed` seconds of game time, starting
// `Speed` seconds after the level begins; once their object is hidden the cycle is over.
#include <gtest/gtest.h>

#include <string>

#include "props/ArrowMove.h"
#include "props_fixture.h"

namespace props_test {
namespace {

using namespace platform;

// The scene starts with only the third arrow shown.
constexpr const char* kScene = R"({"objects": [
  {"name": "arrows", "components": [
    {"type": "ArrowMove", "Arrowone": "a1", "Arrotwo": "a2", "Arrowthree": "a3", "Speed": 0.5}],
   "children": [
     {"name": "a1", "id": "a1", "active": false},
     {"name": "a2", "id": "a2", "active": false},
     {"name": "a3", "id": "a3"}]},
  {"name": "gappy", "components": [
    {"type": "ArrowMove", "Arrowone": "b1", "Arrotwo": null, "Arrowthree": "b3", "Speed": 0.25}],
   "children": [
     {"name": "b1", "id": "b1", "active": false},
     {"name": "b3", "id": "b3", "active": false}]}
]})";

class PropsArrowMove : public PropsTest {
public:
    PropsArrowMove() {
        scene_file("arrows", kScene);
        begin();
        load_scene("arrows");
    }
    // Which arrows are shown, as "100", "010", "001".
    std::string shown(const char* a, const char* b, const char* c) {
        std::string s;
        for (const char* n : {a, b, c}) s += find(n).active_self() ? '1' : '0';
        return s;
    }
    std::string arrows() { return shown("a1", "a2", "a3"); }
};

TEST_F(PropsArrowMove, NothingChangesForSpeedSecondsThenOneArrowAtATimeInOrder) {
    // Frame k runs at k/60 s; each step lasts 30 frames.
    for (int k = 0; k < 240; ++k) {
        frames(1);
        static const char* const cycle[] = {"100", "010", "001"};
        // Until the first step, the arrows stay as the scene set them.
        const std::string want = k < 30 ? "001" : cycle[((k - 30) / 30) % 3];
        ASSERT_EQ(arrows(), want) << "frame " << k;
    }
}

TEST_F(PropsArrowMove, TheCycleStandsStillAtTimeScaleZero) {
    frames(40);
    ASSERT_EQ(arrows(), "100");
    engine().time().set_time_scale(0);
    frames(600);
    EXPECT_EQ(arrows(), "100");
    engine().time().set_time_scale(1);
    // The clock stood at 39/60 s; the next step is due at 60/60 s.
    frames(20);
    EXPECT_EQ(arrows(), "100");
    frames(1);
    EXPECT_EQ(arrows(), "010");
}

TEST_F(PropsArrowMove, AHiddenArrowSetDoesNotStartAgainWhenShown) {
    frames(70);
    ASSERT_EQ(arrows(), "010");
    find("arrows").hide();
    frames(10);
    find("arrows").show();
    frames(300);
    EXPECT_EQ(arrows(), "010");
}

TEST_F(PropsArrowMove, AMissingArrowLeavesTheRestOfTheCycleRunning) {
    // Steps of 15 frames: nothing, b1, (none), b3, b1 again.
    const struct {
        int frame;
        const char* want;
    } checks[] = {{10, "00"}, {20, "10"}, {35, "00"}, {50, "01"}, {65, "10"}, {95, "01"}};
    int at = 0;
    for (auto& c : checks) {
        frames(c.frame + 1 - at);
        at = c.frame + 1;
        std::string s;
        for (const char* n : {"b1", "b3"}) s += find(n).active_self() ? '1' : '0';
        EXPECT_EQ(s, c.want) << "frame " << c.frame;
    }
}

}  // namespace
}  // namespace props_test
