// The glTF reader's and the image decoder's code, compiled once here. Both are well-kept
// single-header libraries from Debian; their own warnings are theirs, so this file is built
// without ours. Models come whole in one file: nothing here reads or writes other files.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <tiny_gltf.h>

#include "platform/render/image.h"

namespace platform {

bool image_size(const std::vector<uint8_t>& file, int& width, int& height) {
    int channels = 0;
    return file.size() < (1u << 30) &&
           stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height,
                                 &channels) == 1;
}

std::vector<uint8_t> decode_image(const std::vector<uint8_t>& file, int& width, int& height) {
    int channels = 0;
    if (file.size() >= (1u << 30)) return {};
    stbi_uc* px = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                        &height, &channels, 4);
    if (!px) return {};
    std::vector<uint8_t> out(px, px + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(px);
    return out;
}

}  // namespace platform
