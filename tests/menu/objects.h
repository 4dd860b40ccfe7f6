#pragma once
// Small scenes built in code for the menu tests: a root object per piece, each holding the
// components a test adds to it.
#include <memory>
#include <string>

#include "platform/core/scene.h"
#include "platform/runtime/engine.h"

namespace menu_test {

class SceneBuilder {
public:
    SceneBuilder() : scene_(std::make_unique<platform::Scene>("test")) {}

    platform::GameObject* object(const std::string& name, bool active = true) {
        auto* o = scene_->add_root(std::make_unique<platform::GameObject>(name, scene_.get()));
        o->set_active(active);
        return o;
    }
    template <class T>
    static T* add(platform::GameObject* o) {
        return static_cast<T*>(o->add_component(std::make_unique<T>()));
    }
    template <class T>
    static platform::Ref<T> ref(T* c) {
        return platform::Ref<T>(c->anchor());
    }
    // Hands the scene to the engine, which activates it.
    void install(platform::Engine& e) { e.set_scene(std::move(scene_)); }

private:
    std::unique_ptr<platform::Scene> scene_;
};

}  // namespace menu_test
