#pragma once
// A small PNG writer for screenshots: 8-bit RGBA, no filtering, and deflate "stored" blocks, so
// it needs no compression library. The files are larger than they could be; they are
// screenshots, written once.
#include <cstdint>
#include <string>
#include <vector>

namespace app::render {

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0);
uint32_t adler32(const uint8_t* data, size_t n);

// rgba holds width * height * 4 bytes, top row first.
std::vector<uint8_t> encode_png(int width, int height, const std::vector<uint8_t>& rgba);
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
               std::string& error);

}  // namespace app::render
