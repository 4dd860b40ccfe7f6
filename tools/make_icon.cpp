// Draws the game's app icon, a forklift on the site's yellow, as a square PNG of the size asked
// for, the same bytes on every build. Usage: make_icon SIZE OUTPUT.png
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/render/png.h"

namespace {

struct Colour {
    float r, g, b;
};
constexpr Colour kNight{0x1b / 255.0f, 0x1f / 255.0f, 0x24 / 255.0f};
constexpr Colour kSite{0xf2 / 255.0f, 0xb7 / 255.0f, 0x05 / 255.0f};

// Whether a point of the unit square (y down) lies in a rectangle with rounded corners.
bool in_round_rect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
bool in_rect(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}
bool in_circle(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The picture at one point: the night sky round a yellow tile, a dark forklift on it.
Colour at(float x, float y) {
    if (!in_round_rect(x, y, 0.08f, 0.08f, 0.92f, 0.92f, 0.16f)) return kNight;
    const bool hub = in_circle(x, y, 0.37f, 0.71f, 0.028f) || in_circle(x, y, 0.58f, 0.71f, 0.028f);
    if (hub) return kSite;
    const bool machine = in_rect(x, y, 0.30f, 0.49f, 0.63f, 0.68f) ||  // body
                         in_rect(x, y, 0.23f, 0.45f, 0.31f, 0.68f) ||  // counterweight
                         in_rect(x, y, 0.34f, 0.27f, 0.37f, 0.50f) ||  // overhead guard, back post
                         in_rect(x, y, 0.56f, 0.27f, 0.59f, 0.50f) ||  // front post
                         in_round_rect(x, y, 0.32f, 0.25f, 0.61f, 0.30f, 0.02f) ||  // roof
                         in_rect(x, y, 0.65f, 0.20f, 0.69f, 0.73f) ||               // mast
                         in_rect(x, y, 0.67f, 0.69f, 0.84f, 0.73f) ||               // tine
                         in_circle(x, y, 0.37f, 0.71f, 0.075f) ||                   // wheels
                         in_circle(x, y, 0.58f, 0.71f, 0.075f);
    return machine ? kNight : kSite;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE OUTPUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 2048) {
        std::fprintf(stderr, "make_icon: a size from 16 to 2048, not %s\n", argv[1]);
        return 2;
    }
    // Four by four samples a pixel smooth the edges.
    constexpr int kSamples = 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c =
                        at((static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) /
                               static_cast<float>(size),
                           (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                               static_cast<float>(size));
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            const float n = kSamples * kSamples;
            uint8_t* p = &rgba[(static_cast<size_t>(py) * static_cast<size_t>(size) +
                                static_cast<size_t>(px)) *
                               4];
            p[0] = static_cast<uint8_t>(std::lround(r / n * 255));
            p[1] = static_cast<uint8_t>(std::lround(g / n * 255));
            p[2] = static_cast<uint8_t>(std::lround(b / n * 255));
            p[3] = 255;
        }
    std::string error;
    if (!app::render::write_png(argv[2], size, size, rgba, error)) {
        std::fprintf(stderr, "make_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
