#pragma once
// Reads a scene file into a Scene. The loader is strict: an unknown key, a wrong type, an
// unknown component, field, handler or sequence, an unresolved or duplicate id is an error
// that names the file, the JSON path and what is wrong.
#include <string>
#include <vector>

namespace platform {

class Scene;
class Registry;
class Content;

// Builds the objects of content/scenes/NAME.json into `scene` (nothing is activated yet).
// Returns false with the errors when anything is wrong.
bool load_scene_file(const std::string& name, Scene& scene, const Registry& registry,
                     Content& content, std::vector<std::string>& errors);

// Checks every scene of the build and every prefab file; returns all errors found.
std::vector<std::string> check_content(const Registry& registry, Content& content);

}  // namespace platform
