// A level's bests only get better: the time when a run is faster, the coins when a run takes
// more, the medal when a run earns a better one.
#include "state/medals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/prefs/prefs.h"

namespace {

using game::record_run;
using game::Targets;

const Targets kTargets{20, 30, 60};

// What the store keeps as forklift level 2's bests.
void expect_bests(const platform::Prefs& p, float time, int coins, int medal) {
    EXPECT_FLOAT_EQ(p.get_float("best.F2.time"), time);
    EXPECT_EQ(p.get_int("best.F2.coins"), coins);
    EXPECT_EQ(p.get_int("best.F2.medal"), medal);
}

struct MedalCase {
    float time;
    int coins;  // of 2
    int medal;
};

TEST(Medals, ARunEarnsTheBestMedalItsTimeBeatAndGoldOnlyWithEveryCoin) {
    const MedalCase cases[] = {
        {12.0f, 2, game::kGold},    {20.0f, 2, game::kGold},           {12.0f, 1, game::kSilver},
        {20.1f, 2, game::kSilver},  {30.0f, 0, game::kSilver},         {45.0f, 2, game::kBronze},
        {60.0f, 2, game::kBronze},  {60.5f, 2, game::kNoMedal},        {0.0f, 2, game::kNoMedal},
        {-1.0f, 2, game::kNoMedal}, {std::nanf(""), 2, game::kNoMedal}};
    for (const MedalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " s, " << c.coins << " coins");
        EXPECT_EQ(game::medal_for(kTargets, c.time, c.coins, 2), c.medal);
    }
    // A level without coins asks only for the time.
    EXPECT_EQ(game::medal_for(kTargets, 15.0f, 0, 0), game::kGold);
}

TEST(Medals, BestsOnlyGetBetterAndSayWhatTheNextMedalAsked) {
    platform::Prefs p;
    // The first run sets the time, the coins and the medal.
    game::RunOutcome o = record_run(p, 'F', 2, kTargets, 40.0f, 1, 2);
    EXPECT_TRUE(o.new_best);
    EXPECT_EQ(o.medal, game::kBronze);
    EXPECT_EQ(o.next, "Silver: 10.0 s faster");
    expect_bests(p, 40.0f, 1, game::kBronze);

    // Slower, with every coin: the coins go up, the time and medal stay.
    o = record_run(p, 'F', 2, kTargets, 70.0f, 2, 2);
    EXPECT_FALSE(o.new_best);
    EXPECT_EQ(o.medal, game::kNoMedal);
    EXPECT_EQ(o.next, "Bronze: 10.0 s faster");
    expect_bests(p, 40.0f, 2, game::kBronze);

    // Gold time with a coin missed: silver, and the panel says why.
    o = record_run(p, 'F', 2, kTargets, 18.0f, 1, 2);
    EXPECT_TRUE(o.new_best);
    EXPECT_EQ(o.medal, game::kSilver);
    EXPECT_EQ(o.next, "Gold needs every coin: 1 of 2 taken");
    EXPECT_EQ(p.get_int("best.F2.medal"), game::kSilver);
    EXPECT_EQ(p.get_int("best.F2.coins"), 2) << "the most coins of one run stay";

    // Gold, then a slower bronze run: the medal is never taken away.
    o = record_run(p, 'F', 2, kTargets, 19.0f, 2, 2);
    EXPECT_EQ(o.medal, game::kGold);
    EXPECT_EQ(o.next, "Every coin taken");
    o = record_run(p, 'F', 2, kTargets, 50.0f, 0, 2);
    EXPECT_EQ(o.medal, game::kBronze);
    EXPECT_EQ(o.best.medal, game::kGold);
    EXPECT_FLOAT_EQ(o.best.time, 18.0f);
    EXPECT_EQ(p.get_int("best.F2.medal"), game::kGold);
    EXPECT_FLOAT_EQ(p.get_float("best.F2.time"), 18.0f);

    // A near miss never reads "0.0 s faster".
    EXPECT_EQ(record_run(p, 'L', 0, kTargets, 20.01f, 2, 2).next, "Gold: 0.1 s faster");
    // Other levels and modes are their own.
    EXPECT_EQ(game::count_medals(p, 'F').gold, 1);
    EXPECT_EQ(game::count_medals(p, 'L').silver, 1);
    EXPECT_EQ(game::count_medals(p, 'E').gold + game::count_medals(p, 'E').silver, 0);
}

// A hand-edited or damaged store shows no medal nobody won, and the next run mends it.
TEST(Medals, DamagedBestsReadAsNoneAndARunReplacesThem) {
    platform::Prefs p;
    p.set_float("best.E1.time", -3.0f);
    p.set_int("best.E1.medal", 7);
    p.set_int("best.E1.coins", -2);
    p.set_float("best.E2.time", std::numeric_limits<float>::infinity());
    p.set_int("best.E2.medal", -1);
    for (int level : {1, 2}) {
        const game::Best b = game::read_best(p, 'E', level);
        EXPECT_FALSE(b.has_time());
        EXPECT_EQ(b.medal, game::kNoMedal);
        EXPECT_EQ(b.coins, 0);
    }
    EXPECT_EQ(game::count_medals(p, 'E').gold, 0);
    const game::RunOutcome o = record_run(p, 'E', 1, kTargets, 25.0f, 0, 0);
    EXPECT_TRUE(o.new_best);
    EXPECT_FLOAT_EQ(p.get_float("best.E1.time"), 25.0f);
    EXPECT_EQ(p.get_int("best.E1.medal"), game::kSilver);
}

}  // namespace
