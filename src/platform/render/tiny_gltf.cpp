// The glTF reader's and the image decoder's code, compiled once here. Both are well-kept
// single-header libraries from Debian; their own warnings are theirs, so this file is built
// without ours. Models come whole in one file: nothing here reads or writes other files.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <tiny_gltf.h>
