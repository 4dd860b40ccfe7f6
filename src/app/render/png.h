#pragma once
// Screenshots and icons as PNG files: 8-bit RGBA, compressed by Debian's stb_image_write.
#include <cstdint>
#include <string>
#include <vector>

namespace app::render {

// rgba holds width * height * 4 bytes, top row first. Empty if the image could not be encoded.
std::vector<uint8_t> encode_png(int width, int height, const std::vector<uint8_t>& rgba);
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
               std::string& error);

}  // namespace app::render
