// The mipmap levels made at upload: the 2x2 mean, rounded, in every channel, and the sizes a
// chain of levels goes through down to 1x1.
#include "app/render/mipmaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using app::render::next_mip_level;

// An image of width x height whose texel (x, y) is the given grey in every channel but alpha.
std::vector<uint8_t> image(int width, int height, std::vector<int> greys, int alpha = 255) {
    std::vector<uint8_t> out;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(k == 3 ? alpha : greys[static_cast<size_t>(i)]));
    return out;
}

TEST(Mipmaps, EachTexelIsTheRoundedMeanOfTheBlockAboveIt) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<int> greys;
        std::vector<int> want;  // the level below, row by row
    };
    const Case cases[] = {
        {"a half rounds up", 2, 2, {0, 1, 2, 3}, {2}},
        {"below a half rounds down", 2, 2, {0, 0, 0, 1}, {0}},
        {"white stays white", 2, 2, {255, 255, 255, 255}, {255}},
        {"two blocks side by side", 4, 2, {10, 20, 100, 100, 30, 40, 0, 0}, {25, 50}},
        {"a column of one", 1, 4, {8, 12, 200, 100}, {10, 150}},
        {"a row of one", 4, 1, {0, 255, 60, 60}, {128, 60}},
        {"an odd side leaves out its last column", 3, 2, {10, 10, 250, 30, 30, 250}, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> below;
        next_mip_level(image(c.width, c.height, c.greys), c.width, c.height, below);
        ASSERT_EQ(below.size(), c.want.size() * 4);
        for (size_t i = 0; i < c.want.size(); ++i) {
            for (size_t k = 0; k < 3; ++k) EXPECT_EQ(below[i * 4 + k], c.want[i]) << "texel " << i;
            EXPECT_EQ(below[i * 4 + 3], 255) << "texel " << i;
        }
    }
}

TEST(Mipmaps, AlphaIsAveragedLikeTheColours) {
    std::vector<uint8_t> above = image(2, 1, {0, 0}, 0);
    above[7] = 255;  // the second texel opaque
    std::vector<uint8_t> below;
    next_mip_level(above, 2, 1, below);
    ASSERT_EQ(below.size(), 4u);
    EXPECT_EQ(below[3], 128);
}

TEST(Mipmaps, AChainOfLevelsHalvesEachSideDownToOne) {
    int w = 16, h = 4;
    std::vector<uint8_t> level = image(w, h, std::vector<int>(64, 77)), below;
    std::vector<std::pair<int, int>> sizes;
    while (w > 1 || h > 1) {
        next_mip_level(level, w, h, below);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        ASSERT_EQ(below.size(), static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < below.size(); i += 4) EXPECT_EQ(below[i], 77);
        sizes.emplace_back(w, h);
        level.swap(below);
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{8, 2}, {4, 1}, {2, 1}, {1, 1}}));
}

}  // namespace
