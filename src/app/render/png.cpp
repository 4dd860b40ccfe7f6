/*
 * Turns RGBA pixels into PNG bytes in memory and can save them. The encoder hands its output to
 * append, which collects it in a vector; write_png treats an empty result as failure before it
 * opens the file, so a bad image leaves an existing file alone.
 */
#include "app/render/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// The writer's code, compiled once here and kept to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace app::render {

namespace {

void append(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encode_png(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    // Widened to size_t before multiplying, so the product cannot overflow int. A buffer shorter
    // than the claimed size would be read past its end.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return out;
    if (!stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4))
        out.clear();
    return out;
}

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
               std::string& error) {
    const std::vector<uint8_t> png = encode_png(width, height, rgba);
    if (png.empty()) {
        error = "cannot encode a " + std::to_string(width) + "x" + std::to_string(height) +
                " image for " + path;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so the file is closed even after a short write. Its own failure counts
    // too, since buffered bytes may only be written then.
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace app::render
