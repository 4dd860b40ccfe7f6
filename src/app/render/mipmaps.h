#pragma once
// Mipmap levels made on the CPU at upload. Asking GL to make them renders into the texture, and
// a software rasteriser then counts the texture as a render target of that old pass: the first
// draw of each frame that samples it flushes everything drawn so far and waits for it.
#include <cstdint>
#include <span>
#include <vector>

namespace app::render {

// The level below an RGBA8 image of width x height: half the size in each direction (never
// below 1), each texel the rounded mean of the 2x2 block above it. Of an odd size the last row
// or column is left out, as a box filter does; a side of 1 stays 1, its texels counted twice.
void next_mip_level(std::span<const uint8_t> rgba, int width, int height,
                    std::vector<uint8_t>& out);

}  // namespace app::render
