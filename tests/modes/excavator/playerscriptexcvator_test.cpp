// The driven vehicle's coins and finish on the fixture scene.
#include <string>

#include "excavator_fixture.h"
#include "platform/render/render.h"

namespace excavator_test {
namespace {

constexpr double kFrame = platform::HeadlessRunner::kFrame;

class ExcavatorTriggers : public ExcavatorFixture {
protected:
    // Level 0: the truck p0 is shown and carries the trigger component.
    void SetUp() override {
        load_level(0);
        h().frames(1);
    }
    std::string label() { return obj("coinlabel").get<platform::Text>()->get_text(); }
};

TEST_F(ExcavatorTriggers, CoinsPayTwentyEachAfterOneAndAHalfSeconds) {
    h().prefs().set_int("coins", -7);
    h().frames(1);
    EXPECT_EQ(label(), "-7");

    const double t = touch("p0", "coinA");
    EXPECT_TRUE(shown("animcoin"));
    EXPECT_FALSE(h().find("coinA")) << "the coin is removed at the end of its frame";
    run_until(t + 0.5);
    touch("p0", "coinB");
    run_until(t + 1.5 - 2 * kFrame);
    EXPECT_EQ(coins(), -7);
    run_until(t + 1.5 + kFrame);
    EXPECT_EQ(coins(), 13);
    EXPECT_EQ(label(), "13");
    EXPECT_FALSE(shown("animcoin")) << "the first coin to end hides the animation";
    run_until(t + 2 + kFrame);
    EXPECT_EQ(coins(), 33);

    // The coin rule reads the tag, not the name.
    touch("p0", "coin");
    run_until(h().now() + 2);
    EXPECT_EQ(coins(), 33);
    EXPECT_TRUE(h().find("coin"));
}

TEST_F(ExcavatorTriggers, ACoinTouchedByTwoVehiclesAtOncePaysOnce) {
    ASSERT_TRUE(h().runner().put("p0", "coinA"));
    ASSERT_TRUE(h().runner().put("exc", "coinA"));
    h().frames(1);
    run_until(h().now() + 2);
    EXPECT_EQ(coins(), 20);
}

TEST_F(ExcavatorTriggers, TheFinishEndsTheLevelOnceWithFiveHundred) {
    // A "Finish" tag is not the finish: the rule reads the name.
    touch("p0", "finishtagged");
    EXPECT_FALSE(shown("fcam"));

    const double t = touch("p0", "finish");
    EXPECT_EQ(obj("finish").get<platform::MeshRenderer>()->material.name(), "green");
    EXPECT_TRUE(shown("fcam"));
    EXPECT_EQ(obj("p0").get<platform::Rigidbody>()->drag, 3.0f);
    EXPECT_TRUE(shown("finish")) << "the finish stays where it is";

    run_until(t + 1.8 - 2 * kFrame);
    EXPECT_FALSE(shown("congrats"));
    run_until(t + 1.8 + kFrame);
    EXPECT_TRUE(shown("congrats"));

    // Driving out and back in before the reward starts nothing more.
    h().runner().put("p0", "coin");
    h().frames(1);
    touch("p0", "finish");

    run_until(t + 4.3 - 2 * kFrame);
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(shown("complete"));
    run_until(t + 4.3 + kFrame);
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(label(), "500");
    EXPECT_TRUE(shown("complete"));
    EXPECT_FALSE(shown("congrats"));

    h().runner().put("p0", "coin");
    h().frames(1);
    const double again = touch("p0", "finish");
    run_until(again + 2.5);
    EXPECT_FALSE(shown("congrats")) << "no second completion runs";
    run_until(again + 5);
    EXPECT_EQ(coins(), 500);
}

// Two mission ends in one scene (a sand drop and the finish) pay the level once.
TEST_F(ExcavatorTriggers, ALevelPaysItsRewardOncePerScene) {
    touch("exc", "sand3pick");
    touch("exc", "sand3drop");
    touch("p0", "finish");
    run_until(h().now() + 5);
    EXPECT_EQ(coins(), 500);
    EXPECT_TRUE(shown("complete"));
}

}  // namespace
}  // namespace excavator_test
