#pragma once
// Pictures kept as PNG files in the content folder (the menus' pictures of the machines): the
// size is read when a scene names one, the pixels only when something draws it.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The width and height of a PNG file's picture; false for anything that is not one.
bool image_size(const std::vector<uint8_t>& file, int& width, int& height);
// Its pixels as RGBA, top row first; empty for a file that does not decode.
std::vector<uint8_t> decode_image(const std::vector<uint8_t>& file, int& width, int& height);

}  // namespace platform
