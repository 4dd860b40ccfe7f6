// Coin sums held at the ends of the int range: a stored balance can be anything the file held,
// and a payment on top of it must not wrap (signed overflow is undefined, and a wrapped balance
// would turn the richest player into the poorest).
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "../../support/harness.h"
#include "modes/common/mode_common.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace game {
namespace {

TEST(Coins, SumsSaturateAtTheIntRange) {
    struct Case {
        int a, b, want;
    };
    for (const Case c :
         {Case{1, 2, 3}, Case{INT_MAX - 20, 20, INT_MAX}, Case{INT_MAX - 19, 20, INT_MAX},
          Case{INT_MAX, 500, INT_MAX}, Case{INT_MIN, -1, INT_MIN}, Case{INT_MIN + 5, -500, INT_MIN},
          Case{INT_MIN, INT_MAX, -1}, Case{-500, 500, 0}}) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EXPECT_EQ(common::saturating_add(c.a, c.b), c.want);
    }
}

TEST(Coins, ABalanceAtTheTopStaysThereThroughAWonLevel) {
    std::ifstream in(std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/forklift_level0.txt");
    // The solution's own balance checks assume an empty purse.
    std::string solution, line;
    while (std::getline(in, line))
        if (line.find("expect-int") == std::string::npos) solution += line + "\n";
    sw_test::Harness h;
    h.prefs().set_int(keys::coins, INT_MAX - 30);
    handoff::levelnoF = 0;
    h.load("gameplayForklift");
    h.script(solution, 0.2);
    ASSERT_TRUE(h.find_active("completepanel")) << "the level was won";
    EXPECT_EQ(h.prefs().get_int(keys::coins), INT_MAX);
    EXPECT_TRUE(h.traced("prefs coins=2147483647"));
}

}  // namespace
}  // namespace game
