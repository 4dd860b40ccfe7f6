// The soil on the ground is solid: machines drive on its heaps, and what rests on it falls when
// the soil under it is dug away.
#include <gtest/gtest.h>

#include <string>

#include "../engine_fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/soil/soil_field.h"
#include "platform/vehicle/vehicles.h"

namespace platform_test {
namespace {

using namespace platform;

// Ground with a soil field on it (its heap given), a car facing the heap, and a crate.
// The soil's surface stands `lift` metres above the ground.
std::string yard(const std::string& heap, float lift = 0) {
    return R"({"objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [400, 1, 400]}]},
  {"name": "soil", "position": [0, )" +
           std::to_string(lift) + R"(, 12], "components": [{"type": "SoilField", "cells_x": 120,
     "cells_z": 140, "surface": 0.02, "floor": -1, "ceiling": 3, )" +
           heap + R"(}]},
  {"name": "car", "id": "car", "components": [
     {"type": "Rigidbody", "mass": 2500},
     {"type": "BoxCollider", "center": [0, 1.1, 0], "size": [1.4, 1.6, 2.6]},
     {"type": "VehicleController", "wheels": ["car/fl", "car/fr", "car/rl", "car/rr"]}],
   "children": [
     {"name": "fl", "id": "car/fl", "position": [-0.6, 0.35, 0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]},
     {"name": "fr", "id": "car/fr", "position": [0.6, 0.35, 0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]},
     {"name": "rl", "id": "car/rl", "position": [-0.6, 0.35, -0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]},
     {"name": "rr", "id": "car/rr", "position": [0.6, 0.35, -0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]}]},
  {"name": "crate", "position": [3, )" +
           std::to_string(lift + 0.6f) + R"(, 8], "components": [
     {"type": "Rigidbody", "mass": 200}, {"type": "BoxCollider", "size": [1, 1, 1]}]}
]})";
}

class SoilPhysics : public EngineTest {};

TEST_F(SoilPhysics, AVehicleDrivesUpAPileAndOverIt) {
    // A broad heap 1.2 m high across the car's way, 6 m ahead.
    start(options());
    load(yard(R"("heap": [0, 1.2, 0], "heap_radius": 6)"));
    frames(60);
    EXPECT_NEAR(find("car").position().y, 0, 0.1) << "on the ground before the heap";
    engine().vehicles().input() = {1, 0, false};
    float highest = 0;
    for (int i = 0; i < 60 * 12 && find("car").position().z < 20; ++i) {
        frames(1);
        highest = std::max(highest, find("car").position().y);
    }
    engine().vehicles().input() = {};
    EXPECT_GT(highest, 0.9f) << "it climbed the heap's soil, not through it";
    EXPECT_GT(find("car").position().z, 14) << "and came over its top";
}

TEST_F(SoilPhysics, ACrateOnSoilThatIsDugAwayFalls) {
    start(options());
    // The soil a metre deep over the ground.
    load(yard(R"("heap": [0, 0, 0], "heap_radius": 0)", 0.98f));
    frames(240);  // settled and asleep on the soil's surface
    const float rest = find("crate").position().y;
    EXPECT_NEAR(rest, 1.5f, 0.03f);
    EXPECT_EQ(comp<Rigidbody>("crate").velocity(), Vec3(0, 0, 0)) << "asleep";
    SoilField& soil = comp<SoilField>("soil");
    int cx = 0, cz = 0;
    ASSERT_TRUE(soil.cell_at(find("crate").position(), cx, cz));
    // A pit 0.8 m deep under the whole crate, taken out at once.
    for (int z = cz - 8; z <= cz + 8; ++z)
        for (int x = cx - 8; x <= cx + 8; ++x) soil.grid().take(x, z, 820);
    frames(90);
    EXPECT_LT(find("crate").position().y, rest - 0.4f) << "it fell into the pit";
}

TEST_F(SoilPhysics, ARayMeetsTheSoilAsItStandsAfterItIsDugOrHeaped) {
    // A camera's ray runs 30 cm over the flat soil, over two chunks of cells, to just short of
    // point 32: the last point of one chunk and the first of the next, so that the ray meets
    // the rise to it only in the first chunk. A long ray skips a chunk whose heights it cannot
    // meet: that chunk's heights must be known again once it is heaped.
    start(options());
    // Steep enough that nothing slides, so that the soil stays as it is edited; a metre over
    // the ground, so that a hollow in it is above the ground's own box.
    load(yard(R"("heap": [0, 0, 0], "heap_radius": 0, "repose": 89)", 0.98f));
    frames(2);
    SoilField& soil = comp<SoilField>("soil");
    const int z = 70;
    const Vec3 a = soil.cell_top(1, z), b = soil.cell_top(32, z);
    const Vec3 from = a + Vec3{0, 0.3f, 0}, to = Vec3{b.x - 0.01f, a.y + 0.3f, b.z};
    PhysicsWorld& world = engine().physics();
    EXPECT_EQ(world.cast_static(from, to), 1) << "over the flat soil";
    soil.grid().add(32, z, 1000);  // a spike a metre high at point 32
    frames(1);
    const float hit = world.cast_static(from, to);
    EXPECT_GT(hit, 0.7f) << "meets the slope up to the spike, near its end";
    EXPECT_LT(hit, 1) << "meets the slope up to the spike, near its end";
    // Dug back out and a hollow made under the ray: it passes over again, and a ray down
    // into the hollow meets its floor.
    soil.grid().take(32, z, 1000);
    soil.grid().take(25, z, 500);
    frames(1);
    EXPECT_EQ(world.cast_static(from, to), 1);
    const Vec3 hole = soil.cell_top(25, z);
    const float down = world.cast_static(hole + Vec3{0, 1, 0}, hole - Vec3{0, 1, 0});
    EXPECT_NEAR(down, 0.5f, 0.01f) << "at the hollow's floor";
}

}  // namespace
}  // namespace platform_test
