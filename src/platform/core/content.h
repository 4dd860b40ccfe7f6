#pragma once
// Where the game's files live: content/build.json lists the scenes (the first is the splash
// scene), content/scenes/NAME.json and content/prefabs/NAME.json hold them, and
// content/assets.json holds the textures, materials and clips every scene can use.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/assets.h"

namespace platform {

struct Model;

class Content {
public:
    Content(std::string content_dir, std::vector<std::string> asset_dirs);
    ~Content();

    const std::string& dir() const { return dir_; }
    // Reads build.json; errors name the file.
    bool read_build(std::vector<std::string>& errors);
    const std::vector<std::string>& scenes() const { return scenes_; }
    bool in_build(const std::string& scene) const;
    std::string scene_path(const std::string& name) const;
    std::string prefab_path(const std::string& name) const;
    // A file from content/ or one of the asset folders (generated sounds); empty if none, with
    // the reason in `error` when the file system refused to answer (a name too long, say).
    std::string find_asset(const std::string& rel, std::string& error) const;
    // Whether a name from the content (scene, prefab, sound file) stays inside the folder it is
    // looked up in: relative, and without a ".." step.
    static bool stays_inside(const std::string& rel);

    // Parsed JSON files, read once.
    const nlohmann::json* json_file(const std::string& path, std::string& error);
    // Procedural textures are immutable and shared across scenes.
    std::shared_ptr<Texture> texture_cache(const std::string& key);
    void put_texture(const std::string& key, std::shared_ptr<Texture> t);
    std::shared_ptr<AudioClip> clip_cache(const std::string& key);
    void put_clip(const std::string& key, std::shared_ptr<AudioClip> c);
    // Models are read once and shared by every scene that draws them.
    std::shared_ptr<Model> model_cache(const std::string& key);
    void put_model(const std::string& key, std::shared_ptr<Model> m);

private:
    std::string dir_;
    std::vector<std::string> asset_dirs_;
    std::vector<std::string> scenes_;
    bool build_read_ = false;
    std::map<std::string, std::unique_ptr<nlohmann::json>> files_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, std::shared_ptr<AudioClip>> clips_;
    std::map<std::string, std::shared_ptr<Model>> models_;
};

}  // namespace platform
