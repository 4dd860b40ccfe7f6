#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"

namespace platform {

// The objects of the loaded scene. Components are called in scene-file order, depth first.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Unique for each scene created in this run: a replay gets a new one.
    uint64_t serial() const { return serial_; }
    GameObject* add_root(std::unique_ptr<GameObject> obj);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // The first active object with that name, in scene order.
    ObjectRef find_active(std::string_view name) const;
    // The first object with that name, shown or not.
    ObjectRef find(std::string_view name) const;

    // Components in call order; rebuilt after the object list changes.
    const std::vector<Behaviour*>& components();
    void mark_structure_changed() { order_dirty_ = true; }

    void request_destroy(GameObject* o);
    bool has_pending_destroy() const { return !doomed_.empty(); }
    // Removes every object marked for removal this frame.
    void flush_destroyed();
    // Calls on_disable / on_destroy on everything; used when the scene is unloaded.
    void unload();

    template <class F>
    void for_each_object(F&& f) const {
        for (auto& r : roots_) visit(r.get(), f);
    }

private:
    template <class F>
    static void visit(GameObject* o, F& f) {
        f(o);
        for (auto& c : o->children()) visit(c.get(), f);
    }

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Behaviour*> order_;
    bool order_dirty_ = true;
    // Weak, so that one that went with an outer removal, or was asked for while the frame's
    // removals ran, reads as gone rather than dangling.
    std::vector<ObjectRef> doomed_;
    bool unloaded_ = false;
    uint64_t serial_ = 0;
};

}  // namespace platform
