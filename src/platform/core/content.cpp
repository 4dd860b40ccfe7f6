/*
 * Finds content on disk and keeps what has been loaded: parsed JSON by path, and textures, models
 * and clips by key. Problems come back as text that names the file. The scene list stays empty
 * until read_build() has succeeded, so in_build() answers false for every name before that.
 */
#include "platform/core/content.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/json_text.h"

namespace platform {

namespace fs = std::filesystem;

Content::Content(std::string content_dir, std::vector<std::string> asset_dirs)
    : dir_(std::move(content_dir)), asset_dirs_(std::move(asset_dirs)) {}

Content::~Content() = default;

const nlohmann::json* Content::json_file(const std::string& path, std::string& error) {
    // Only successful parses are cached. A file that failed is read again on the next call, while
    // a parsed one is not read again if it changes on disk.
    auto it = files_.find(path);
    if (it != files_.end()) return it->second.get();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which leaves the text empty. The second resize cuts the text to
    // the bytes that were really read, so a short read leaves no trailing zeros for the parser.
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<size_t>(in.gcount()));
    }
    auto j = std::make_unique<nlohmann::json>();
    std::string why;
    if (!parse_json(text, *j, why)) {
        error = path + ": not valid JSON: " + why;
        return nullptr;
    }
    // The cache holds pointers to the documents, so an address handed out earlier stays valid as
    // more files are added.
    return files_.emplace(path, std::move(j)).first->second.get();
}

bool Content::read_build(std::vector<std::string>& errors) {
    // Without this a second call would append every scene again.
    if (build_read_) return true;
    const std::string path = dir_ + "/build.json";
    std::string err;
    const nlohmann::json* j = json_file(path, err);
    if (!j) {
        errors.push_back(err);
        return false;
    }
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array() ||
        (*j)["scenes"].empty()) {
        errors.push_back(path + ": scenes: expected a non-empty list of scene names");
        return false;
    }
    for (auto& [k, v] : j->items())
        if (k != "scenes") errors.push_back(path + ": " + k + ": unknown key");
    // A bad entry is reported and skipped, and the result is still true, so callers must look at
    // the errors as well. For example, ["menu", 3, "../x"] keeps menu and adds two errors.
    for (size_t i = 0; i < (*j)["scenes"].size(); ++i) {
        const auto& s = (*j)["scenes"][i];
        if (!s.is_string()) {
            errors.push_back(path + ": scenes[" + std::to_string(i) + "]: expected a string");
            continue;
        }
        if (!stays_inside(s.get<std::string>())) {
            errors.push_back(path + ": scenes[" + std::to_string(i) + "]: '" +
                             s.get<std::string>() + "' is outside the content folder");
            continue;
        }
        scenes_.push_back(s.get<std::string>());
    }
    build_read_ = true;
    return true;
}

bool Content::in_build(const std::string& scene) const {
    for (auto& s : scenes_)
        if (s == scene) return true;
    return false;
}

std::string Content::scene_path(const std::string& name) const {
    return dir_ + "/scenes/" + name + ".json";
}
std::string Content::prefab_path(const std::string& name) const {
    return dir_ + "/prefabs/" + name + ".json";
}

// Judges the text alone and never touches the disk. Whole path steps are compared, so "a..b"
// passes, while "a/../b" is refused although it would end up inside.
bool Content::stays_inside(const std::string& rel) {
    if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return false;
    for (const auto& step : fs::path(rel))
        if (step == "..") return false;
    return true;
}

std::string Content::find_asset(const std::string& rel, std::string& error) const {
    // The content folder comes first, so a file there wins over one of the same name in the asset
    // folders, which follow in their given order.
    std::vector<std::string> dirs{dir_};
    dirs.insert(dirs.end(), asset_dirs_.begin(), asset_dirs_.end());
    for (auto& d : dirs) {
        const std::string path = d + "/" + rel;
        // The error_code form: a name the file system refuses must be a content error, not an
        // exception out of the loader.
        std::error_code ec;
        const bool found = fs::exists(path, ec);
        if (found) return path;
        // An empty result has two meanings: a file that is simply absent leaves error untouched,
        // while any other file system failure fills it and ends the search before the remaining
        // folders.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            error = path + ": " + ec.message();
            return "";
        }
    }
    return "";
}

std::shared_ptr<Texture> Content::texture_cache(const std::string& key) {
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second;
}
// Replaces any earlier entry under the key; whoever still shares the old texture keeps it alive.
void Content::put_texture(const std::string& key, std::shared_ptr<Texture> t) {
    textures_[key] = std::move(t);
}
std::shared_ptr<Model> Content::model_cache(const std::string& key) {
    auto it = models_.find(key);
    return it == models_.end() ? nullptr : it->second;
}
void Content::put_model(const std::string& key, std::shared_ptr<Model> m) {
    models_[key] = std::move(m);
}
std::shared_ptr<AudioClip> Content::clip_cache(const std::string& key) {
    auto it = clips_.find(key);
    return it == clips_.end() ? nullptr : it->second;
}
void Content::put_clip(const std::string& key, std::shared_ptr<AudioClip> c) {
    clips_[key] = std::move(c);
}

}  // namespace platform
