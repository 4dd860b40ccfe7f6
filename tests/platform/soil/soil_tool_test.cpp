// A bucket's exchange with the soil: it fills as it passes through a heap and leaves a hollow,
// carries what it holds, and pours it where it is tipped, none of it lost on the way.
#include "platform/soil/soil_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "../engine_fixture.h"
#include "platform/physics/rigidbody.h"
#include "platform/soil/soil_field.h"

namespace platform_test {
namespace {

using namespace platform;

// A heap on the ground at the origin, a truck's bed (on a body, so it moves with it) to the
// side, and a bucket held over the heap: 1 m wide, 0.5 m high, 1 m long, 300 litres.
std::string site(const std::string& tool_extra = "") {
    return R"({"objects": [
  {"name": "heap", "components": [{"type": "SoilField", "cells_x": 60, "cells_z": 60,
     "surface": 0.05, "floor": 0, "ceiling": 3, "heap": [0, 1.4, 0], "heap_radius": 2.6}]},
  {"name": "truck", "position": [8, 1, 0], "components": [{"type": "Rigidbody", "mass": 5000, "is_kinematic": true},
     {"type": "BoxCollider", "center": [0, -0.1, 0], "size": [2.4, 0.2, 3.6]}],
   "children": [{"name": "bed", "components": [{"type": "SoilField", "cells_x": 24, "cells_z": 36,
     "surface": 0, "floor": 0, "ceiling": 1.5, "diggable": false}]}]},
  {"name": "hopper", "position": [-8, 0.5, 0], "components": [{"type": "SoilField", "cells_x": 20,
     "cells_z": 20, "surface": 0, "floor": 0, "ceiling": 1, "heap": [0, 0.5, 0], "heap_radius": 0.8,
     "heap_litres": 123.45, "diggable": false}]},
  {"name": "bucket", "position": [-3, 0.5, 0], "children": [
     {"name": "load", "id": "bucket/load", "active": false},
     {"name": "pouring", "id": "bucket/pouring", "active": false}],
   "components": [{"type": "SoilTool", "cut_size": [1, 0.5, 1], "capacity": 300,
     "load": "bucket/load", "pouring": "bucket/pouring", "load_litres": 300)" +
           tool_extra + R"(}]}
]})";
}

class SoilTools : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto o = options();
        o.trace = true;
        start(o);
    }
    SoilField& field(const char* name) { return comp<SoilField>(name); }
    SoilTool& tool() { return comp<SoilTool>("bucket"); }
    // Moves the bucket to `to` in straight steps over `seconds`.
    void move(Vec3 to, float seconds) {
        const Vec3 from = find("bucket").position();
        const int n = static_cast<int>(seconds * 60);
        for (int i = 1; i <= n; ++i) {
            find("bucket").set_position(from + (to - from) * (static_cast<float>(i) / n));
            frames(1);
        }
    }
    void tip(float degrees) {
        find("bucket").set_rotation(glm::angleAxis(glm::radians(degrees), Vec3{0, 0, 1}));
    }
    std::vector<std::string> soil_lines() {
        std::vector<std::string> out;
        for (auto& l : engine().trace().lines())
            if (l.find(" soil ") != std::string::npos)
                out.push_back(l.substr(l.find(" soil ") + 1));
        return out;
    }
};

TEST_F(SoilTools, ABucketPushedThroughAHeapFillsToCapacityAndLeavesAHollow) {
    load(site());
    frames(2);
    const int64_t heap_before = field("heap").grid().volume();
    const int64_t total = SoilTool::total_units();
    int cx, cz;
    field("heap").cell_at(Vec3{0, 0, 0}, cx, cz);
    std::vector<int> row;
    for (int x = 0; x < 60; ++x) row.push_back(field("heap").grid().height(x, cz));
    // Low through the heap from one side to the other.
    move(Vec3{3, 0.5f, 0}, 3);
    EXPECT_EQ(tool().held(), 30000) << "300 litres, in hundredths";
    EXPECT_EQ(field("heap").grid().volume(), heap_before - tool().held());
    EXPECT_EQ(SoilTool::total_units(), total);
    frames(120);  // the hollow's walls slide to the angle
    int deepest = 0;
    for (int x = 0; x < 60; ++x)
        deepest = std::max(deepest, row[x] - field("heap").grid().height(x, cz));
    EXPECT_GT(deepest, 250) << "a hollow where it cut";
    EXPECT_EQ(SoilTool::total_units(), total);
    // One line for the whole scoop, and the total beside it.
    const auto lines = soil_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "soil heap -300.00");
    EXPECT_EQ(lines[1], "soil total " + soil_litres(total));
}

TEST_F(SoilTools, AFullBucketTippedOverABedPoursAllOfItIntoTheBed) {
    load(site());
    frames(2);
    move(Vec3{3, 0.5f, 0}, 3);
    ASSERT_EQ(tool().held(), 30000);
    const int64_t total = SoilTool::total_units();
    move(Vec3{3, 3.5f, 0}, 1);
    move(Vec3{8.4f, 3.5f, 0.6f}, 2);
    EXPECT_EQ(field("bed").grid().volume(), 0) << "nothing spilt on the way";
    tip(150);
    frames(240);
    EXPECT_EQ(tool().held(), 0);
    EXPECT_TRUE(tool().grains().empty());
    EXPECT_EQ(field("bed").grid().volume(), 30000);
    EXPECT_EQ(SoilTool::total_units(), total);
    // The bed moves with its truck, and its soil with it.
    const Vec3 top = field("bed").cell_top(12, 18);
    find("truck").set_position(Vec3{8, 1, 10});
    EXPECT_NEAR(field("bed").cell_top(12, 18).z, top.z + 10, 1e-4f);
    const auto lines = soil_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "soil bed 300.00");
}

TEST_F(SoilTools, AHeapIsMadeAsLargeAsAskedAndAFieldThatIsNotDugKeepsItsSoil) {
    load(site());
    frames(2);
    EXPECT_EQ(field("hopper").grid().volume(), 12345);
    EXPECT_TRUE(field("hopper").grid().settled());
    // Through the hopper's heap: nothing comes out of it.
    find("bucket").set_position(Vec3{-10, 0.6f, 0});
    frames(1);
    move(Vec3{-6, 0.6f, 0}, 2);
    EXPECT_EQ(tool().held(), 0);
    EXPECT_EQ(field("hopper").grid().volume(), 12345);
}

TEST_F(SoilTools, NothingIsLostAtAFieldsEdgeOrWhereNoFieldIsBelow) {
    load(site());
    frames(2);
    move(Vec3{3, 0.5f, 0}, 3);
    const int64_t total = SoilTool::total_units();
    // Half a bucket over the bed's very corner, then the rest over bare ground.
    move(Vec3{9.15f, 3.5f, 1.75f}, 2);
    tip(150);
    frames(30);
    tip(0);
    const int64_t poured = 30000 - tool().held();
    EXPECT_GT(poured, 0);
    move(Vec3{14, 3.5f, 0}, 1);
    tip(150);
    frames(400);
    EXPECT_EQ(tool().held(), 0);
    EXPECT_TRUE(tool().grains().empty());
    EXPECT_EQ(SoilTool::total_units(), total);
    EXPECT_EQ(field("bed").grid().volume() + field("heap").grid().volume() +
                  field("hopper").grid().volume(),
              total)
        << "what missed the bed landed on the nearest field";
}

// A yard of sand 8 cm deep that falls to the ground over its last 30 cm, and a truck's bed
// standing over it, its edge at x = 1.15.
std::string yard_and_bed() {
    return R"({"objects": [
  {"name": "yard", "components": [{"type": "SoilField", "cells_x": 80, "cells_z": 60,
     "surface": 0.08, "floor": 0, "ceiling": 2, "edge": 0.3}]},
  {"name": "truck", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "size": [2.4, 0.2, 3.6]}],
   "children": [{"name": "bed", "position": [0, 0.1, 0], "components": [{"type": "SoilField",
     "cells_x": 24, "cells_z": 36, "surface": 0, "floor": 0, "ceiling": 1.5, "diggable": false}]}]},
  {"name": "bucket", "position": [1.45, 3, 0], "components": [{"type": "SoilTool",
     "cut_size": [1, 0.5, 1], "capacity": 300}]}
]})";
}

TEST_F(SoilTools, AYardFallsToTheGroundAtItsEdgeAndSandOnABedsWallRunsIntoTheBed) {
    load(yard_and_bed());
    frames(2);
    const SoilGrid& g = field("yard").grid();
    // From the border in: 0, 27, 53, then the surface; the same on every side.
    for (auto [x, z, mm] : {std::tuple{0, 30, 0},
                            {1, 30, 27},
                            {2, 30, 53},
                            {3, 30, 80},
                            {79, 30, 0},
                            {78, 30, 27},
                            {40, 0, 0},
                            {40, 59, 0},
                            {40, 57, 53},
                            {40, 30, 80}})
        EXPECT_EQ(g.height(x, z), mm) << x << ", " << z;
    EXPECT_TRUE(g.settled());
    // Sand poured 20 cm past the bed's side lands on its wall and runs in; a metre past it,
    // it falls on the yard. (Tipped, the bucket's lip is 0.31 m to the side of its middle.)
    for (auto [x, into_bed] : {std::pair{1.04f, true}, {1.9f, false}}) {
        const int64_t bed = field("bed").grid().volume(), yard = g.volume();
        // A bucketful from the yard's far corner, then over the bed's side.
        find("bucket").set_position(Vec3{-3.5f, 0.1f, -2.5f});
        frames(1);
        move(Vec3{-2.5f, 0.1f, -2.5f}, 1);
        find("bucket").set_position(Vec3{x, 3, 0});
        frames(1);
        const int64_t held = tool().held();
        ASSERT_GT(held, 0);
        tip(150);
        frames(240);
        tip(0);
        EXPECT_EQ(tool().held(), 0);
        EXPECT_EQ(field("bed").grid().volume() - bed, into_bed ? held : 0) << x;
        EXPECT_EQ(g.volume() - (yard - held), into_bed ? 0 : held) << x;
    }
}

TEST_F(SoilTools, TheMissionsLoadIsToppedUpAndItsPouringEmptiesTheBucket) {
    load(site(R"(, "capacity": 400, "load_litres": 400, "pour_time": 2)"));
    frames(2);
    const int64_t total = SoilTool::total_units();
    // A short scoop: the bucket dips into the heap's flank only.
    move(Vec3{-2.3f, 0.5f, 0}, 1);
    EXPECT_GT(tool().held(), 0);
    EXPECT_LT(tool().held(), 30000);
    find("load").show();
    move(Vec3{-2.3f, 3.5f, 0}, 1);
    EXPECT_EQ(tool().held(), 40000) << "topped up to the mission's load once out of the soil";
    EXPECT_EQ(SoilTool::total_units(), total);
    // The mission drops it and pours over 2 s into the bed.
    move(Vec3{8, 3.5f, 0}, 1);
    find("load").hide();
    find("pouring").show();
    frames(60);
    EXPECT_GT(tool().held(), 0) << "halfway through the pour";
    frames(120);
    EXPECT_EQ(tool().held(), 0);
    EXPECT_EQ(field("bed").grid().volume(), 40000);
    EXPECT_EQ(SoilTool::total_units(), total);
    bool topup = false;
    for (auto& l : soil_lines()) topup = topup || l.rfind("soil topup heap ", 0) == 0;
    EXPECT_TRUE(topup);
}

}  // namespace
}  // namespace platform_test
