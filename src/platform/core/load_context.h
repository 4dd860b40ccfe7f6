#pragma once
// What a component field needs from the scene loader while it reads its value: errors with
// the JSON path, ids resolved after the whole file is read, and the scene's assets.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/assets.h"

namespace platform {

class GameObject;
class Registry;
struct Model;
using Json = nlohmann::json;

class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Records an error at the current JSON path.
    virtual void error(const std::string& what) = 0;
    // Resolves an object id once every object of the file exists; an unknown id is an error.
    // `field` is the storage that `set` writes to, so that a later read of it can forget it.
    virtual void defer_object(const Json& id, std::function<void(GameObject*)> set,
                              const void* field) = 0;
    // A field read again (a prefab override) forgets the fixups of its earlier read: they
    // would write into storage that the new value replaced, or undo an override to null.
    virtual void forget_deferred(const void* field) = 0;
    virtual MaterialRef material(const Json& id) = 0;
    virtual TextureRef texture(const Json& id) = 0;
    virtual AudioClipRef clip(const Json& id) = 0;
    // The model content/models/NAME.glb, read once per run.
    virtual AssetRef<Model> model(const Json& name) = 0;
    // Checks a handler binding against the registry once the target is known.
    virtual const Registry& registry() const = 0;
    virtual void push_path(const std::string& segment) = 0;
    virtual void pop_path() = 0;
};

// RAII helper for nested JSON paths.
class PathScope {
public:
    PathScope(LoadContext& c, const std::string& seg) : c_(c) { c_.push_path(seg); }
    ~PathScope() { c_.pop_path(); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

private:
    LoadContext& c_;
};

}  // namespace platform
