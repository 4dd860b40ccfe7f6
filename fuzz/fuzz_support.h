#pragma once
// What the fuzz targets share: a private scratch folder that lives as long as the process, and
// a copy of the real content that inputs are written into.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/registry.h"
#include "state/register_game.h"

namespace sw_fuzz {

inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sitework-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

// The real content folder copied once into the scratch folder, with the scene "fuzz" added to
// the build; returns the copy's path.
inline std::string content_copy() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        const fs::path real = fs::path(SITEWORK_SOURCE_DIR) / "content";
        const fs::path copy = scratch() / "content";
        fs::copy(real, copy, fs::copy_options::recursive);
        std::ifstream in(real / "build.json");
        std::string build((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = build.find('[');
        build.insert(at + 1, "\"fuzz\", ");
        write_file(copy / "build.json", build);
        // Procedural textures are made pixel by pixel on every load; at their real sizes they
        // would take most of each run. Tiny ones exercise the same code.
        std::ifstream assets_in(real / "assets.json");
        nlohmann::json assets = nlohmann::json::parse(assets_in);
        for (auto& t : assets["textures"])
            if (t.contains("size")) t["size"] = 4;
        write_file(copy / "assets.json", assets.dump());
        return copy.string();
    }();
    return dir;
}

// Splits an input at its first NUL byte: the part before, and the part after (empty if none).
inline std::pair<std::string_view, std::string_view> split(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto nul = all.find('\0');
    if (nul == std::string_view::npos) return {all, {}};
    return {all.substr(0, nul), all.substr(nul + 1)};
}

// Writes an input into the content copy as the scene "fuzz" and, after a NUL byte, the prefab
// "fuzz" it may use; returns the content folder.
inline std::string write_scene_input(const uint8_t* data, size_t size) {
    const std::string dir = content_copy();
    const auto [scene_text, prefab_text] = split(data, size);
    write_file(dir + "/scenes/fuzz.json", scene_text);
    write_file(dir + "/prefabs/fuzz.json", prefab_text);
    return dir;
}

}  // namespace sw_fuzz
