// The screenshot writer, read back by an independent decoder: the pixels must come back
// exactly, as 8-bit RGBA, whatever the size.
#include "app/render/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

using app::render::encode_png;
using app::render::write_png;

struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> rgba;
};

bool decode(const std::vector<uint8_t>& png, Decoded& out) {
    uint8_t* px = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &out.width,
                                        &out.height, &out.channels, 4);
    if (!px) {
        ADD_FAILURE() << "not a PNG the decoder reads: " << stbi_failure_reason();
        return false;
    }
    out.rgba.assign(px, px + static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    stbi_image_free(px);
    return true;
}

// Noise with runs and flat stretches, so that every filter and match length gets a turn.
std::vector<uint8_t> pattern(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint32_t s = 12345;
    for (size_t i = 0; i < px.size(); ++i) {
        s = s * 1103515245u + 12345u;
        px[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(i / 4) : static_cast<uint8_t>(s >> 16);
    }
    return px;
}

TEST(AppPng, RoundTripsImagesOfEverySize) {
    // 1x1; a row that is not a multiple of anything; a tall thin one; a screenshot-sized one.
    const struct { int w, h; } cases[] = {{1, 1}, {3, 5}, {1, 300}, {128, 128}, {1280, 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto px = pattern(c.w, c.h);
        Decoded d;
        ASSERT_TRUE(decode(encode_png(c.w, c.h, px), d));
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.channels, 4);
        EXPECT_EQ(d.rgba, px);
    }
}

TEST(AppPng, WritesTheFileOrSaysWhyNot) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sitework_png_test";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "shot.png").string();
    const auto px = pattern(40, 30);
    std::string error;
    ASSERT_TRUE(write_png(file, 40, 30, px, error)) << error;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Decoded d;
    ASSERT_TRUE(decode(bytes, d));
    EXPECT_EQ(d.rgba, px);
    std::filesystem::remove_all(dir);

    // A folder that is not there; pixels that do not fill the size given.
    EXPECT_FALSE(write_png((dir / "missing" / "shot.png").string(), 40, 30, px, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(write_png(file, 41, 30, px, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(encode_png(0, 0, {}).empty());
}

}  // namespace
