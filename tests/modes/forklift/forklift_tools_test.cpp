// The mission points that want the fork stand on a trailer's deck, a wagon's bed or the dock:
// driven there with the fork left down, the forklift bumps the load's support and never gets
// there; with the fork raised to the deck the same drive arrives.
#include <gtest/gtest.h>

#include <string>

#include "forklift_scene.h"
#include "platform/physics/rigidbody.h"

namespace game {
namespace {

struct Reach {
    int level;
    const char* target;
    const char* route;  // script lines that bring the forklift to the point, after the fork
    double fork_up;     // seconds of fork-up before the drive
    bool arrives;
};

void PrintTo(const Reach& r, std::ostream* os) {
    *os << "level " << r.level << " " << r.target
        << (r.fork_up > 0 ? " fork raised" : " fork down");
}

class ForkliftToolReach : public forklift_test::ForkliftScene,
                          public ::testing::WithParamInterface<Reach> {
protected:
    // Whether the level reacted to the point as the fork reaching it.
    bool reacted(const Reach& r) {
        const std::string t = r.target;
        if (t == "pickforklift" || t == "dropforklift") return body()->drag == 3;
        if (t == "trailerstones") return h.find("trailerstones").child(0).active_self();
        return !shown(t);  // a load taken off the wagon vanishes from it
    }
};

TEST_P(ForkliftToolReach, OnlyARaisedForkGetsThere) {
    const Reach r = GetParam();
    open(r.level);
    if (r.level == 2) {
        // The dock's point opens once stones are on the fork.
        h.find("trailerstones").ptr()->find_component<platform::BoxCollider>()->set_enabled(true);
    }
    const std::string up =
        r.fork_up > 0 ? "0.7 press forkup\n" + std::to_string(0.7 + r.fork_up) + " release forkup\n"
                      : "";
    std::string err;
    ASSERT_TRUE(h.runner().load_script("0.5 click instructionok\n" + up + r.route, err)) << err;
    const bool ran = h.runner().run_script(0.5);
    EXPECT_EQ(reacted(r), r.arrives) << h.runner().error();
    if (!r.arrives) {
        EXPECT_FALSE(ran);
        EXPECT_NE(h.runner().error().find("in time"), std::string::npos) << h.runner().error();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ForkliftToolReach,
    ::testing::Values(
        Reach{0, "pickforklift", "1.1 drive-to coin1 0.7\n1.2 drive-to pickforklift 0.5 8\n", 0,
              false},
        Reach{0, "pickforklift", "1.1 drive-to coin1 0.7\n1.2 drive-to pickforklift 0.5 8\n", 0.35,
              true},
        Reach{1, "dropforklift", "1.1 drive-to coin1 0.7\n1.2 drive-to dropforklift 0.5 8\n", 0,
              false},
        Reach{3, "dropforklift", "1.1 drive-to coin1 0.7\n1.2 drive-to dropforklift 0.5 8\n", 0,
              false},
        Reach{3, "dropforklift", "1.1 drive-to coin1 0.7\n1.2 drive-to dropforklift 0.5 8\n", 0.35,
              true},
        Reach{2, "trailerstones", "1.1 drive-to 2 -3 0.6\n1.2 drive-to trailerstones 0.4 8\n", 0,
              false},
        Reach{4, "dropstonestrailer",
              "1.1 drive-to -4 0 0.5\n1.2 drive-to dropstonestrailer 0.5 6\n", 0, false}));

}  // namespace
}  // namespace game
