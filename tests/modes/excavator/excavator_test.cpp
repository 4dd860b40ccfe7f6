// The excavator controller on the fixture scene: the held buttons and what each one turns, the
// four bounds, the sand chains and their dump time lines.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "excavator_fixture.h"

namespace excavator_test {
namespace {

using game::excavator;
using platform::euler;
using platform::Quat;

constexpr double kFrame = platform::HeadlessRunner::kFrame;
constexpr float kSpeed = 30;   // the fixture's movingspeed
constexpr float kBucket = 40;  // and bucketmove

// The signed turn, in degrees, about the local y axis that takes `from` to `to`.
double local_y_turn(Quat from, Quat to) {
    const Quat d = glm::inverse(from) * to;
    return 2.0 * std::asin(static_cast<double>(d.y)) * 180.0 / 3.14159265358979323846;
}

class ExcavatorController : public ExcavatorFixture {
protected:
    // Level 2 set up, past the first frame.
    void SetUp() override {
        load_level(2);
        h().frames(1);
    }
    void call(const std::string& handler) {
        const auto* type = h().engine().registry().type_of<excavator>();
        ASSERT_NE(type, nullptr);
        const auto* hd = type->handler(handler);
        ASSERT_NE(hd, nullptr) << handler;
        hd->call(exc(), {});
    }
    static std::vector<bool> flags() {
        return {excavator::down,  excavator::up,   excavator::inn,      excavator::outt,
                excavator::right, excavator::left, excavator::bucketin, excavator::bucketout};
    }
    void set_swing(float deg) { obj("body").set_local_rotation(euler(0, deg, 0)); }
    // The boom hangs on its side (turned 90 degrees about z), so its own y turn moves the x
    // component of its rotation.
    void set_boom(float deg) {
        obj("upperarm").set_local_rotation(euler(0, 0, 90) * euler(0, deg, 0));
    }
    double swing_y() { return obj("body").rotation().y; }
    double boom_x() { return obj("upperarm").rotation().x; }
    void carry(bool on) { obj("sandload").set_active(on); }
};

TEST_F(ExcavatorController, EachButtonTurnsItsOwnPartAboutItsLocalYAxis) {
    struct Case {
        const char* press;
        const char* release;
        const char* part;
        double degrees_per_second;
    };
    const Case cases[] = {
        {"upperarmuptrue", "upperarmupfalse", "upperarm", -kSpeed},
        {"upperarmdowntrue", "upperarmdownfalse", "upperarm", kSpeed},
        {"innerarmintrue", "innerarminfalse", "lowerarm", kSpeed},
        {"innerarmouttrue", "innerarmoutfalse", "lowerarm", -kSpeed},
        {"bucketintrue", "bucketinfalse", "bucket", kBucket},
        {"bucketouttrue", "bucketoutfalse", "bucket", -kBucket},
        {"bodyrotaterighttrue", "bodyrotaterightfalse", "body", kSpeed},
        {"bodyrotatelefttrue", "bodyrotateleftfalse", "body", -kSpeed},
    };
    const char* parts[] = {"upperarm", "lowerarm", "bucket", "body"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        std::vector<Quat> before;
        for (auto* p : parts) before.push_back(obj(p).local_rotation());
        call(c.press);
        h().frames(6);
        call(c.release);
        for (bool f : flags()) EXPECT_FALSE(f) << "the release clears what the press set";
        for (size_t i = 0; i < 4; ++i) {
            const double turned = local_y_turn(before[i], obj(parts[i]).local_rotation());
            const double want = std::string(parts[i]) == c.part ? c.degrees_per_second * 0.1 : 0;
            EXPECT_NEAR(turned, want, 1e-3) << parts[i];
        }
        // Released: nothing moves any more.
        const Quat held = obj(c.part).local_rotation();
        h().frames(3);
        EXPECT_NEAR(local_y_turn(held, obj(c.part).local_rotation()), 0, 1e-9);
    }
}

TEST_F(ExcavatorController, OppositeButtonsHeldTogetherCancel) {
    const std::pair<const char*, const char*> pairs[] = {
        {"upperarmuptrue", "upperarmdowntrue"},
        {"innerarmintrue", "innerarmouttrue"},
        {"bucketintrue", "bucketouttrue"},
        {"bodyrotaterighttrue", "bodyrotatelefttrue"},
    };
    for (auto [a, b] : pairs) {
        SCOPED_TRACE(a);
        const Quat arm = obj("upperarm").local_rotation(), low = obj("lowerarm").local_rotation(),
                   bkt = obj("bucket").local_rotation(), sw = obj("body").local_rotation();
        call(a);
        call(b);
        h().frames(30);
        EXPECT_NEAR(local_y_turn(arm, obj("upperarm").local_rotation()), 0, 1e-3);
        EXPECT_NEAR(local_y_turn(low, obj("lowerarm").local_rotation()), 0, 1e-3);
        EXPECT_NEAR(local_y_turn(bkt, obj("bucket").local_rotation()), 0, 1e-3);
        EXPECT_NEAR(local_y_turn(sw, obj("body").local_rotation()), 0, 1e-3);
        excavator::up = excavator::down = excavator::inn = excavator::outt = false;
        excavator::bucketin = excavator::bucketout = excavator::right = excavator::left = false;
    }
}

// Each bound: the part runs up to it, passes it by at most one frame's step, stops there with
// its flag cleared; pressing the same way again moves nothing; the opposite way still moves.
TEST_F(ExcavatorController, EachBoundStopsItsMovementOneFrameAtMostPastIt) {
    struct Case {
        const char* name;
        std::function<void()> place;
        bool loaded;
        const char* press;
        const char* opposite;
        bool* flag;
        double bound;
        int direction;  // +1: stops at or above the bound, -1: at or below
        bool boom;
    };
    const Case cases[] = {
        {"swing left", [&] { set_swing(10); }, false, "bodyrotatelefttrue", "bodyrotaterighttrue",
         &excavator::left, excavator::kSwingLeftBound, -1, false},
        {"swing right", [&] { set_swing(124); }, false, "bodyrotaterighttrue", "bodyrotatelefttrue",
         &excavator::right, excavator::kSwingRightBound, +1, false},
        {"swing right loaded", [&] { set_swing(86); }, true, "bodyrotaterighttrue",
         "bodyrotatelefttrue", &excavator::right, excavator::kSwingRightLoadedBound, +1, false},
        {"boom down loaded",
         [&] {
             set_swing(30);
             set_boom(124);
         },
         true, "upperarmdowntrue", "upperarmuptrue", &excavator::down,
         excavator::kBoomDownLoadedBound, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        carry(c.loaded);
        auto value = [&] { return c.boom ? boom_x() : swing_y(); };
        auto past = [&](double v) { return c.direction > 0 ? v >= c.bound : v <= c.bound; };
        ASSERT_FALSE(past(value()));

        call(c.press);
        std::vector<double> v{value()};
        for (int i = 0; i < 600 && *c.flag; ++i) {
            h().frames(1);
            v.push_back(value());
        }
        ASSERT_FALSE(*c.flag) << "the bound was never reached";
        ASSERT_GE(v.size(), 4u);
        const size_t n = v.size();
        EXPECT_TRUE(past(v[n - 1]));
        EXPECT_EQ(v[n - 1], v[n - 2]) << "the frame that clears the flag moves nothing";
        EXPECT_FALSE(past(v[n - 3])) << "it stops in the first frame past the bound";
        EXPECT_LE(std::abs(v[n - 1] - c.bound), std::abs(v[n - 2] - v[n - 3]) + 1e-12);

        call(c.press);
        h().frames(1);
        EXPECT_FALSE(*c.flag);
        EXPECT_EQ(value(), v[n - 1]) << "pressing again moves nothing past the bound";

        call(c.opposite);
        h().frames(3);
        EXPECT_FALSE(past(value())) << "the opposite way moves back inside";
        excavator::up = excavator::down = excavator::right = excavator::left = false;
    }
}

TEST_F(ExcavatorController, LoadBoundsHoldOnlyWhileTheBucketCarriesSand) {
    // Empty, the swing goes past the loaded bound; sand picked up there stops it at once.
    set_swing(86);
    call("bodyrotaterighttrue");
    h().frames(40);
    EXPECT_GT(swing_y(), excavator::kSwingRightLoadedBound + 0.01);
    EXPECT_TRUE(excavator::right);
    carry(true);
    h().frames(1);
    EXPECT_FALSE(excavator::right);

    // Once the sand is gone the swing goes on to the empty bound.
    carry(false);
    call("bodyrotaterighttrue");
    for (int i = 0; i < 600 && excavator::right; ++i) h().frames(1);
    EXPECT_FALSE(excavator::right);
    EXPECT_GE(swing_y(), excavator::kSwingRightBound);
    EXPECT_LT(swing_y(), excavator::kSwingRightBound + 0.005);

    // The boom goes deeper than its loaded bound while the bucket is empty.
    set_swing(30);
    set_boom(124);
    call("upperarmdowntrue");
    h().frames(40);
    EXPECT_LT(boom_x(), excavator::kBoomDownLoadedBound - 0.01);
    EXPECT_TRUE(excavator::down);
    carry(true);
    h().frames(1);
    EXPECT_FALSE(excavator::down);
}

// The bounds are taken relative to the excavator, so they turn with its chassis.
TEST_F(ExcavatorController, BoundsTurnWithTheChassis) {
    obj("exc").set_rotation(euler(0, 180, 0));
    set_swing(30);  // 210 degrees in the world: past the right bound there
    call("bodyrotaterighttrue");
    const Quat before = obj("body").local_rotation();
    h().frames(6);
    EXPECT_TRUE(excavator::right);
    EXPECT_NEAR(local_y_turn(before, obj("body").local_rotation()), kSpeed * 0.1, 1e-3);

    set_swing(130);  // past the right bound on the chassis, 310 degrees in the world
    h().frames(1);
    EXPECT_FALSE(excavator::right);
}

TEST_F(ExcavatorController, ButtonsHeldWhenTheLastSceneWasLeftAreLetGo) {
    // Every button held down, and the scene left by the game itself (as the level-end buttons
    // do) with no release: the statics come into the next scene still set.
    for (auto* p : {"upperarmuptrue", "upperarmdowntrue", "innerarmintrue", "innerarmouttrue",
                    "bucketintrue", "bucketouttrue", "bodyrotaterighttrue", "bodyrotatelefttrue"})
        call(p);
    h().frames(2);
    for (bool f : flags()) ASSERT_TRUE(f) << "held into the scene change";
    const uint64_t serial = h().scene().serial();
    platform::load_scene("fixture");
    h().frames(1);
    ASSERT_NE(h().scene().serial(), serial) << "a new scene";
    const Quat body = obj("body").local_rotation(), arm = obj("upperarm").local_rotation();
    h().frames(5);
    for (bool f : flags()) EXPECT_FALSE(f);
    EXPECT_EQ(obj("body").local_rotation(), body);
    EXPECT_EQ(obj("upperarm").local_rotation(), arm);
}

// The two-load chain up to the second pick-up.
TEST_F(ExcavatorController, FirstLoadPicksUpDumpsForSevenSecondsAndOpensTheSecondPickUp) {
    touch("exc", "sand1pick");
    EXPECT_FALSE(shown("sand1pick"));
    EXPECT_TRUE(shown("sandload"));
    EXPECT_TRUE(volume_on("sand1drop"));
    EXPECT_TRUE(shown("marker1"));

    // Every button held while the drop is touched is let go.
    for (auto* p : {"upperarmuptrue", "upperarmdowntrue", "innerarmintrue", "innerarmouttrue",
                    "bucketintrue", "bucketouttrue", "bodyrotaterighttrue", "bodyrotatelefttrue"})
        call(p);
    const double t = touch("exc", "sand1drop");
    for (bool f : flags()) EXPECT_FALSE(f);
    EXPECT_FALSE(shown("btns"));
    EXPECT_FALSE(shown("sandload"));
    EXPECT_FALSE(shown("marker1"));
    EXPECT_FALSE(volume_on("sand1drop"));
    EXPECT_TRUE(dumping());
    EXPECT_EQ(exc().sanddropp1, obj("sand1drop"));
    const Quat arm = obj("upperarm").local_rotation(), sw = obj("body").local_rotation();

    run_until(t + 2 - 2 * kFrame);
    EXPECT_FALSE(shown("pouring"));
    run_until(t + 2 + kFrame);
    EXPECT_TRUE(shown("pouring"));
    EXPECT_FALSE(shown("heap1"));
    run_until(t + 5 - 2 * kFrame);
    EXPECT_FALSE(shown("heap1"));
    run_until(t + 5 + kFrame);
    EXPECT_TRUE(shown("heap1"));
    EXPECT_FALSE(shown("pouring"));
    run_until(t + 7 - 2 * kFrame);
    EXPECT_TRUE(dumping());
    EXPECT_FALSE(shown("btns"));
    EXPECT_FALSE(volume_on("sand2pick"));
    run_until(t + 7 + kFrame);
    EXPECT_FALSE(dumping());
    EXPECT_TRUE(shown("btns"));
    EXPECT_TRUE(shown("marker2pick"));
    EXPECT_TRUE(volume_on("sand2pick"));

    // Nothing moves until a button is pressed again.
    h().frames(30);
    EXPECT_EQ(obj("upperarm").local_rotation(), arm);
    EXPECT_EQ(obj("body").local_rotation(), sw);

    touch("exc", "sand2pick");
    EXPECT_FALSE(shown("sand2pick"));
    EXPECT_TRUE(shown("sandload"));
    EXPECT_TRUE(volume_on("sand2drop"));
    EXPECT_TRUE(shown("marker2"));
}

TEST_F(ExcavatorController, ADropFiresOnce) {
    touch("exc", "sand1pick");
    const double t = touch("exc", "sand1drop");
    run_until(t + 7 + kFrame);
    ASSERT_TRUE(shown("btns"));
    // Back on the spent drop: its volume is off, so no second dump starts.
    touch("exc", "sand3pick");
    touch("exc", "sand1drop");
    EXPECT_TRUE(shown("btns"));
    EXPECT_FALSE(dumping());
    EXPECT_TRUE(shown("sandload"));
}

// The second drop by level: level 2 ends with the reward 3 s after the 7 s dump, level 4 hands
// over to the truck 9 s after the drop, any other level stops after the trigger's own steps.
TEST_F(ExcavatorController, SecondDropEndsTheLevelHandsOverOrStopsByLevel) {
    for (int level : {2, 4, 1, 0, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        load_level(level);
        h().frames(1);
        obj("sand2drop").get<platform::BoxCollider>()->set_enabled(true);
        obj("sandload").show();
        call("bucketintrue");
        const double t = touch("exc", "sand2drop");
        EXPECT_FALSE(excavator::bucketin);
        EXPECT_FALSE(shown("btns"));
        EXPECT_FALSE(volume_on("sand2drop"));
        EXPECT_FALSE(shown("sandload"));
        EXPECT_TRUE(dumping());
        EXPECT_EQ(exc().sanddropp2, obj("sand2drop"));

        if (level == 2) {
            run_until(t + 7 + kFrame);
            EXPECT_TRUE(shown("heap2"));
            EXPECT_FALSE(dumping());
            run_until(t + 7.5 - 2 * kFrame);
            EXPECT_FALSE(shown("congrats"));
            run_until(t + 7.5 + kFrame);
            EXPECT_TRUE(shown("congrats"));
            run_until(t + 10 - 2 * kFrame);
            EXPECT_EQ(coins(), 0);
            EXPECT_FALSE(shown("complete"));
            run_until(t + 10 + kFrame);
            EXPECT_EQ(coins(), 500);
            EXPECT_TRUE(shown("complete"));
            EXPECT_FALSE(shown("congrats"));
            EXPECT_FALSE(shown("btns"));
        } else if (level == 4) {
            obj("p0").get<platform::Rigidbody>()->set_kinematic(true);
            run_until(t + 7 - 2 * kFrame);
            EXPECT_FALSE(shown("black"));
            run_until(t + 7 + kFrame);
            EXPECT_TRUE(shown("heap2"));
            EXPECT_FALSE(dumping());
            EXPECT_TRUE(shown("black"));
            EXPECT_TRUE(shown("l4c0"));
            EXPECT_FALSE(shown("p0"));
            run_until(t + 8 + kFrame);
            EXPECT_FALSE(shown("l4c0"));
            EXPECT_TRUE(shown("p0"));
            EXPECT_FALSE(kinematic("p0"));
            EXPECT_TRUE(shown("drive"));
            EXPECT_TRUE(shown("black"));
            EXPECT_TRUE(shown("l4c1"));
            run_until(t + 9 + kFrame);
            EXPECT_FALSE(shown("black"));
            EXPECT_FALSE(shown("l4c1"));
            run_until(t + 12);
            EXPECT_EQ(coins(), 0) << "the hand-over pays nothing itself";
            EXPECT_FALSE(shown("complete"));
            EXPECT_FALSE(shown("btns"));
        } else {
            run_until(t + 12);
            EXPECT_FALSE(shown("btns"));
            EXPECT_TRUE(dumping());
            EXPECT_FALSE(shown("heap2"));
            EXPECT_FALSE(shown("pouring"));
            EXPECT_FALSE(shown("congrats"));
            EXPECT_FALSE(shown("black"));
            EXPECT_EQ(coins(), 0);
        }
    }
}

TEST_F(ExcavatorController, OneLoadPairCompletesAtOnceAndLeavesTheButtonsAsTheyAre) {
    call("bodyrotaterighttrue");
    touch("exc", "sand3pick");
    EXPECT_FALSE(shown("sand3pick"));
    EXPECT_TRUE(shown("sandload"));
    EXPECT_TRUE(shown("marker3"));
    EXPECT_TRUE(volume_on("sand3drop"));

    const double t = touch("exc", "sand3drop");
    EXPECT_FALSE(volume_on("sand3drop"));
    EXPECT_TRUE(shown("heap3"));
    EXPECT_FALSE(shown("sandload"));
    EXPECT_FALSE(shown("marker3"));
    EXPECT_TRUE(excavator::right) << "a held button stays held";
    EXPECT_TRUE(shown("btns"));
    EXPECT_FALSE(dumping());

    run_until(t + 0.5 - 2 * kFrame);
    EXPECT_FALSE(shown("congrats"));
    run_until(t + 0.5 + kFrame);
    EXPECT_TRUE(shown("congrats"));
    run_until(t + 3 - 2 * kFrame);
    EXPECT_EQ(coins(), 0);
    run_until(t + 3 + kFrame);
    EXPECT_EQ(coins(), 500);
    EXPECT_TRUE(shown("complete"));
    EXPECT_FALSE(shown("congrats"));
}

}  // namespace
}  // namespace excavator_test
