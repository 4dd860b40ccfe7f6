/*
 * Shrinks an image by averaging blocks of four texels per channel in integer arithmetic, one level
 * per call.
 */
#include "app/render/mipmaps.h"

#include <algorithm>
#include <cstddef>

namespace app::render {

void next_mip_level(std::span<const uint8_t> rgba, int width, int height,
                    std::vector<uint8_t>& out) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    // rgba must not view out's own storage, since this resize may move or shorten it before the
    // texels are read.
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // At width 1, x = 1 is clamped to 0, so the only column is read again.
    auto at = [&](int x, int y) {
        return (static_cast<size_t>(std::min(y, height - 1)) * static_cast<size_t>(width) +
                static_cast<size_t>(std::min(x, width - 1))) *
               4;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t a = at(2 * x, 2 * y), b = at(2 * x + 1, 2 * y);
            const size_t c = at(2 * x, 2 * y + 1), d = at(2 * x + 1, 2 * y + 1);
            uint8_t* o =
                &out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                     4];
            // Adding 2 rounds to nearest: 1, 1, 0, 0 gives 4 / 4 = 1.
            for (size_t k = 0; k < 4; ++k)
                o[k] = static_cast<uint8_t>(
                    (rgba[a + k] + rgba[b + k] + rgba[c + k] + rgba[d + k] + 2) / 4);
        }
}

}  // namespace app::render
