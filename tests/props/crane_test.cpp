// The crane's three parts move while their buttons are held and stop at their world limits;
// the opposite button always brings a part back.
#include "props/crane.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <string>

#include "props_fixture.h"

namespace props_test {
namespace {

using namespace platform;
using game::crane;

std::string button(const char* name, float x, float y, const char* handler) {
    const std::string h = handler;
    return std::string(R"({"name": ")") + name + R"(", "rect": {"position": [)" +
           std::to_string(x) + ", " + std::to_string(y) +
           R"(], "size": [120, 80]}, "components": [{"type": "Image"}, {"type": "Button",
             "press": [{"call": "crane", "component": "crane", "handler": ")" +
           h + R"(true"}],
             "release": [{"call": "crane", "component": "crane", "handler": ")" +
           h + R"(false"}]}]})";
}

// The crane stands facing +z where its arms' rest poses lie inside the world limits: the middle
// arm at z 171, the inner arm at 171.5.
std::string crane_scene() {
    return R"({"objects": [
      {"prefab": "crane", "id": "crane", "position": [0, 0, 170.5], "components": [
        {"type": "crane", "movingspeed": 10,
         "outerarm": "crane/outerarm", "middlearm": "crane/middlearm", "innerarm": "crane/innerarm"}]},
      {"name": "CranePanel", "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
       "children": [)" +
           button("OuterUp", 400, -100, "outerarmup") + ", " +
           button("OuterDown", 400, -200, "outerarmdown") + ", " +
           button("MiddleOut", 540, -100, "middlearmout") + ", " +
           button("MiddleIn", 540, -200, "middlearmin") + ", " +
           button("InnerOut", 260, -100, "innerarmout") + ", " +
           button("InnerIn", 260, -200, "innerarmin") + R"(]}]})";
}

class PropsCrane : public PropsTest {
public:
    PropsCrane() {
        scene_file("crane", crane_scene());
        scene_file(
            "bare",
            R"({"objects": [{"name": "crane", "components": [{"type": "crane", "movingspeed": 10}]}]})");
        begin();
        load_scene("crane");
        frames(1);
    }
    crane& c() { return comp<crane>("crane"); }
    ObjectRef part(const char* id) { return find(id); }
    float outer_x() { return find("outerarm").rotation().x; }
    float middle_z() { return find("middlearm").position().z; }
    float inner_z() { return find("innerarm").position().z; }
};

struct Movement {
    const char* what;
    bool* flag;
    bool* opposite;
    std::function<float(PropsCrane&)> value;
    double limit;
    int sign;    // +1: the value rises towards the limit
    float step;  // the most the value changes in a frame
};

// The crane's limits as the game's rules give them, written out here so that a changed limit in
// the code shows up as a failure: the outer arm's world rotation x, the arms' world z.
constexpr double kOuterArmUp = -0.2620627;
constexpr double kOuterArmDown = 0.0005136325;
constexpr double kMiddleArmOut = 182.6671;
constexpr double kMiddleArmIn = 170.8401;
constexpr double kInnerArmOut = 186.8168;
constexpr double kInnerArmIn = 170.6091;

const Movement kMovements[] = {
    {"outer arm up", &crane::outerarmup, &crane::outerarmdown, &PropsCrane::outer_x, kOuterArmUp,
     -1, 0.0016f},
    {"outer arm down", &crane::outerarmdown, &crane::outerarmup, &PropsCrane::outer_x,
     kOuterArmDown, +1, 0.0016f},
    {"middle arm out", &crane::middlearmout, &crane::middlearmin, &PropsCrane::middle_z,
     kMiddleArmOut, +1, 10.0f / 60 + 1e-4f},
    {"middle arm in", &crane::middlearmin, &crane::middlearmout, &PropsCrane::middle_z,
     kMiddleArmIn, -1, 10.0f / 60 + 1e-4f},
    {"inner arm out", &crane::innerarmout, &crane::innerarmin, &PropsCrane::inner_z, kInnerArmOut,
     +1, 10.0f / 60 + 1e-4f},
    {"inner arm in", &crane::innerarmin, &crane::innerarmout, &PropsCrane::inner_z, kInnerArmIn, -1,
     10.0f / 60 + 1e-4f},
};

TEST_F(PropsCrane, AHeldButtonMovesItsPartToTheLimitAndNoFurther) {
    for (const Movement& m : kMovements) {
        SCOPED_TRACE(m.what);
        load_scene("crane");
        frames(1);
        const float rest = m.value(*this);
        *m.flag = true;
        int n = 0;
        while (*m.flag && n++ < 2000) frames(1);
        ASSERT_FALSE(*m.flag) << "never reached its limit";
        const double reached = m.value(*this);
        // Past the limit by at most the one step taken before the limit was seen.
        if (m.sign > 0) {
            EXPECT_GE(reached, m.limit);
            EXPECT_LE(reached, m.limit + m.step);
        } else {
            EXPECT_LE(reached, m.limit);
            EXPECT_GE(reached, m.limit - m.step);
        }
        EXPECT_GT((reached - rest) * m.sign, 0);
        frames(30);
        EXPECT_EQ(m.value(*this), reached);

        // Pressing the same button again moves nothing: the limit clears it at once.
        *m.flag = true;
        frames(5);
        EXPECT_FALSE(*m.flag);
        EXPECT_EQ(m.value(*this), reached);

        // The opposite button brings it back.
        *m.opposite = true;
        frames(5);
        *m.opposite = false;
        EXPECT_LT((m.value(*this) - reached) * m.sign, -2 * m.step);
    }
}

TEST_F(PropsCrane, BothButtonsOfAPartCancelExceptAtALimit) {
    const float z = middle_z(), x = outer_x();
    crane::middlearmout = crane::middlearmin = true;
    crane::outerarmup = crane::outerarmdown = true;
    frames(20);
    EXPECT_NEAR(middle_z(), z, 1e-3);
    EXPECT_NEAR(outer_x(), x, 1e-5);
    EXPECT_TRUE(crane::middlearmout && crane::middlearmin);
    EXPECT_TRUE(crane::outerarmup && crane::outerarmdown);

    // At a limit only the other direction is left.
    crane::middlearmout = crane::outerarmup = false;
    while (crane::middlearmin || crane::outerarmdown) frames(1);
    const float z_limit = middle_z(), x_limit = outer_x();
    crane::middlearmout = crane::middlearmin = true;
    crane::outerarmup = crane::outerarmdown = true;
    frames(6);
    EXPECT_FALSE(crane::middlearmin || crane::outerarmdown);
    EXPECT_NEAR(middle_z(), z_limit + 6 * 10.0f / 60, 1e-3);
    EXPECT_NEAR(outer_x(), std::sin(std::asin(x_limit) - 6 * 10.0f / 60 * 3.14159265f / 360), 1e-5);
}

TEST_F(PropsCrane, LimitsCompareTheWidenedWorldValueWithDoubleConstants) {
    // A float reading of 170.8401 lies a hair above the double limit, so it is not yet there.
    find("middlearm").set_position({0, 3.7f, 170.8401f});
    ASSERT_EQ(middle_z(), 170.8401f);
    ASSERT_GT(static_cast<double>(170.8401f), kMiddleArmIn);
    crane::middlearmin = true;
    frames(1);
    EXPECT_LT(middle_z(), 170.8401f - 0.1f);
    frames(1);
    EXPECT_FALSE(crane::middlearmin);
}

TEST_F(PropsCrane, TheInnerArmsReachGoesToTheDebugLogEveryFrame) {
    engine().debug_log().clear();
    frames(10);
    crane::innerarmout = true;
    frames(5);
    const auto& lines = engine().debug_log().lines();
    ASSERT_EQ(lines.size(), 15u);
    // Each line is the reading before that frame's move.
    for (size_t i = 0; i <= 10; ++i) EXPECT_EQ(lines[i], "171.5") << i;
    for (size_t i = 11; i < 15; ++i) EXPECT_GT(std::stof(lines[i]), std::stof(lines[i - 1]));
    char now[32];
    auto end = std::to_chars(now, now + sizeof now, inner_z() - 10.0f / 60).ptr;
    EXPECT_NEAR(std::stof(lines.back()), std::stof(std::string(now, end)), 1e-4);

    // A crane without arms still logs every frame and moves nothing.
    load_scene("bare");
    engine().debug_log().clear();
    crane::outerarmup = crane::middlearmout = true;
    frames(3);
    EXPECT_EQ(engine().debug_log().lines(), (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(PropsCrane, AButtonHeldWhenTheLastSceneWasLeftDoesNotMoveTheNextCrane) {
    // Held when a scene was left: no release ever comes for these.
    crane::outerarmup = crane::middlearmout = crane::innerarmin = true;
    load_scene("crane");
    const float x = outer_x(), z = middle_z(), zi = inner_z();
    frames(30);
    EXPECT_EQ(outer_x(), x);
    EXPECT_EQ(middle_z(), z);
    EXPECT_EQ(inner_z(), zi);
    EXPECT_FALSE(crane::outerarmup || crane::middlearmout || crane::innerarmin);
}

TEST_F(PropsCrane, TheSixHeldButtonsDriveTheirParts) {
    const float x = outer_x(), z = middle_z(), zi = inner_z();
    runner().press("MiddleOut");
    frames(30);
    runner().release("MiddleOut");
    frames(10);
    EXPECT_NEAR(middle_z(), z + 30 * 10.0f / 60, 10.0f / 60 + 1e-3);
    EXPECT_FALSE(crane::middlearmout);
    // The inner arm rides on the middle one.
    EXPECT_NEAR(inner_z() - middle_z(), zi - z, 1e-3);

    for (auto* b : {"OuterUp", "InnerOut"}) runner().press(b);
    frames(30);
    for (auto* b : {"OuterUp", "InnerOut"}) runner().release(b);
    frames(1);
    EXPECT_LT(outer_x(), x - 0.02f);
    EXPECT_FALSE(crane::outerarmup || crane::innerarmout);

    for (auto* b : {"OuterDown", "MiddleIn", "InnerIn"}) runner().press(b);
    frames(600);
    for (auto* b : {"OuterDown", "MiddleIn", "InnerIn"}) runner().release(b);
    frames(1);
    EXPECT_GE(static_cast<double>(outer_x()), kOuterArmDown);
    EXPECT_LE(static_cast<double>(middle_z()), kMiddleArmIn);
    EXPECT_LE(static_cast<double>(inner_z()), kInnerArmIn);
}

}  // namespace
}  // namespace props_test
