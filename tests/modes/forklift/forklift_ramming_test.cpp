// Every pick-up and drop-off of the forklift levels is a job for the fork: driven at from all
// round, at half and at full throttle, with the fork left where the level starts it, no point is
// reached and no level is won, however hard the forklift rams the trailer, the wagon or a stand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "../../support/ramming.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"

namespace game {
namespace {

using platform::BoxCollider;
using platform::GameObject;
using platform::ObjectRef;
using platform::PhysicsWorld;
using platform::Vec3;
using sw_test::place_facing;
using sw_test::solid_boxes;
using sw_test::steer_at;
using sw_test::usable;
using sw_test::volume_of;

struct Point {
    int level;
    const char* name;
};

void PrintTo(const Point& p, std::ostream* os) { *os << "level " << p.level << " " << p.name; }

// The points a load is taken at or set down at, in every level of the mode.
const Point kPoints[] = {
    {0, "pickforklift"}, {1, "dropforklift"},       {2, "stones"},       {2, "trailerstones"},
    {2, "stones1"},      {2, "trailerstones1"},     {3, "dropforklift"}, {4, "dropstonestrailer"},
    {4, "dropstones"},   {4, "dropstonestrailer1"}, {4, "dropstones1"},
};

constexpr int kHeadings = 16;

class ForkliftRamming : public ::testing::TestWithParam<Point> {};

TEST_P(ForkliftRamming, NoPointIsReachedWithTheForkLeftDown) {
    const Point p = GetParam();
    int runs = 0;
    for (int k = 0; k < kHeadings; ++k) {
        for (const float throttle : {0.5f, 1.0f}) {
            SCOPED_TRACE("heading " + std::to_string(k * 360 / kHeadings) + ", throttle " +
                         std::to_string(throttle));
            sw_test::Harness h;
            handoff::levelnoF = p.level;
            h.load("gameplayForklift");
            h.frames(1);
            ObjectRef forklift = h.find_active("forklift");
            ASSERT_TRUE(forklift);
            // The point is opened as its chain would open it: shown, its volume live.
            ObjectRef point = h.scene().find(p.name);
            ASSERT_TRUE(point) << p.name;
            for (GameObject* g = point.ptr(); g; g = g->parent()) g->set_active(true);
            BoxCollider* vol = volume_of(*point.ptr());
            ASSERT_NE(vol, nullptr);
            vol->set_enabled(true);
            const Vec3 goal = vol->world_center();

            // Start 8 m out on the heading (further if that spot is taken), facing the point,
            // inside the yard's fence.
            const float a = static_cast<float>(k) * 6.2831853f / kHeadings;
            std::vector<BoxCollider*> mine = solid_boxes(*forklift.ptr());
            const bool placed = place_facing(h, forklift, mine, goal, a, [](Vec3 at) {
                return std::abs(at.x) <= 24 && at.z >= -34 && at.z <= 28;
            });
            if (!placed) continue;
            ++runs;
            h.frames(1);

            // Drive at the point for 8 s, steering at it as a player would, and keep pushing.
            auto& in = h.engine().vehicles().input();
            auto vc = forklift.get<platform::VehicleController>();
            bool entered = false;
            for (int f = 0; f < 8 * 60 && !entered; ++f) {
                in = {throttle, steer_at(*vc, forklift.position(), goal), false};
                h.frames(1);
                if (!point.active_in_hierarchy() || !vol->enabled()) {
                    entered = true;  // the game took it
                    break;
                }
                for (BoxCollider* m : mine)
                    if (usable(*m) && PhysicsWorld::overlaps(*m, *vol)) entered = true;
            }
            in = {};
            EXPECT_FALSE(entered) << p.name << " reached without the fork";
            h.seconds(6);
            EXPECT_FALSE(h.find_active("completepanel")) << "the level was won without the fork";
        }
    }
    EXPECT_GE(runs, kHeadings) << "too few headings had room to start from";
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, ForkliftRamming, ::testing::ValuesIn(kPoints));

}  // namespace
}  // namespace game
