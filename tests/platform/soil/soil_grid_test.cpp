#include "platform/soil/soil_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::SoilGrid;

// The steepest neighbour pair of the whole grid, in millimetres.
int steepest(const SoilGrid& g) {
    int worst = 0;
    for (int z = 0; z < g.nz(); ++z)
        for (int x = 0; x < g.nx(); ++x) {
            if (x + 1 < g.nx())
                worst = std::max(worst, std::abs(g.height(x, z) - g.height(x + 1, z)));
            if (z + 1 < g.nz())
                worst = std::max(worst, std::abs(g.height(x, z) - g.height(x, z + 1)));
        }
    return worst;
}

std::vector<int> heights(const SoilGrid& g) {
    std::vector<int> out;
    for (int z = 0; z < g.nz(); ++z)
        for (int x = 0; x < g.nx(); ++x) out.push_back(g.height(x, z));
    return out;
}

TEST(SoilGrid, AColumnSpreadsToTheAngleAndKeepsItsVolume) {
    // Dry sand at 34 degrees on 10 cm cells: 67 mm between neighbours at the most.
    SoilGrid g(41, 41, 0, 0, 3000, 34);
    EXPECT_EQ(g.max_step(), 67);
    EXPECT_EQ(g.add(20, 20, 2500), 2500);
    const int64_t before = g.volume();
    g.settle();
    EXPECT_TRUE(g.settled());
    EXPECT_EQ(g.volume(), before);
    EXPECT_LE(steepest(g), g.max_step());
    // It became a heap, not a spike, and spread about as far one way as the other.
    EXPECT_LT(g.height(20, 20), 2500);
    EXPECT_GT(g.height(20, 20), 0);
    EXPECT_NEAR(g.height(15, 20), g.height(25, 20), g.max_step());
    EXPECT_NEAR(g.height(20, 15), g.height(20, 25), g.max_step());
}

TEST(SoilGrid, APileAtTheAngleStaysAsItIs) {
    SoilGrid g(21, 21, 100, 0, 3000, 34);
    for (int z = 0; z < 21; ++z)
        for (int x = 0; x < 21; ++x)
            g.set(x, z, 100 + g.max_step() * (10 - std::max(std::abs(x - 10), std::abs(z - 10))));
    const auto before = heights(g);
    EXPECT_FALSE(g.relax());
    EXPECT_TRUE(g.settled());
    EXPECT_EQ(heights(g), before);
}

TEST(SoilGrid, TheSameEditsGiveTheSameHeights) {
    auto run = [] {
        SoilGrid g(60, 50, 200, 0, 3000, 34);
        for (int i = 0; i < 40; ++i) {
            g.add((i * 7) % 60, (i * 11) % 50, 300 + i * 13);
            g.take((i * 5 + 3) % 60, (i * 3 + 1) % 50, 150);
            g.relax();
        }
        g.settle();
        return heights(g);
    };
    EXPECT_EQ(run(), run());
}

TEST(SoilGrid, NothingIsLostAtTheEdgesOrTheLimits) {
    SoilGrid g(20, 10, 50, 0, 800, 34);
    const int64_t start = g.volume();
    int64_t in = 0;
    // Corners and edges, more than the ceiling lets one column hold.
    in += g.add(0, 0, 2000);
    in += g.add(19, 9, 2000);
    in += g.add(10, 0, 900);
    EXPECT_EQ(in, 750 + 750 + 750);  // each column stops at the ceiling
    int64_t out = g.take(5, 9, 1000);
    EXPECT_EQ(out, 50);                                  // no deeper than the floor
    EXPECT_EQ(g.add(-1, 3, 10) + g.take(20, 3, 10), 0);  // outside the grid
    for (int i = 0; i < 500; ++i) g.relax();
    EXPECT_EQ(g.volume(), start + in - out);
    for (int z = 0; z < g.nz(); ++z)
        for (int x = 0; x < g.nx(); ++x) {
            EXPECT_GE(g.height(x, z), g.floor());
            EXPECT_LE(g.height(x, z), g.ceiling());
        }
}

TEST(SoilGrid, OnlyTheChangedCellsAreReportedAndLookedAt) {
    SoilGrid g(100, 100, 0, 0, 3000, 34);
    g.settle();
    g.take_physics_changes();
    g.take_draw_changes();
    EXPECT_TRUE(g.settled());
    g.add(50, 50, 400);
    g.settle();
    const SoilGrid::Rect r = g.take_physics_changes();
    // 400 mm at 67 mm a cell spreads a few cells, nowhere near the whole grid.
    EXPECT_LE(r.x0, 50);
    EXPECT_GT(r.x1, 50);
    EXPECT_GT(r.x0, 40);
    EXPECT_LT(r.x1, 60);
    EXPECT_TRUE(g.take_physics_changes().empty());
    EXPECT_FALSE(g.take_draw_changes().empty());
}

}  // namespace
