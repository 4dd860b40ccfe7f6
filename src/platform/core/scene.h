#pragma once
#include <algorithm>
#include <array>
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

    // Calls f on every component that the phase calls now, in scene order. The calls may show,
    // hide, enable or disable others: the walk goes on after the last component it called, so
    // one that comes later in the order and became callable gets its call this time too.
    template <class F>
    void for_each_active(Phase p, F&& f);
    // Keeps the call lists current after a component's enabled, started or active state moved.
    void note_state(Behaviour& c);

    void request_destroy(GameObject* o);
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
    void rebuild_lists();
    // The rest of a walk once the lists can no longer be trusted (components were added during
    // it): the whole call order, as it stood when the walk began.
    template <class F>
    void walk_order_after(Phase p, uint32_t after, F& f);

    std::vector<Behaviour*> order_;
    bool order_dirty_ = true;
    std::array<std::vector<Behaviour*>, kPhaseCount> lists_;
    std::array<uint32_t, kPhaseCount> list_versions_{};
    // While a walk is running the lists it reads are not rebuilt under it.
    int walking_ = 0;
    // Weak, so that one that went with an outer removal, or was asked for while the frame's
    // removals ran, reads as gone rather than dangling.
    std::vector<ObjectRef> doomed_;
    bool unloaded_ = false;
    uint64_t serial_ = 0;
};

template <class F>
void Scene::for_each_active(Phase p, F&& f) {
    components();
    const auto pi = static_cast<size_t>(p);
    const std::vector<Behaviour*>& list = lists_[pi];
    ++walking_;
    uint32_t version = list_versions_[pi];
    size_t i = 0;
    while (i < list.size()) {
        Behaviour* c = list[i];
        const uint32_t at = c->order_index_;
        if (c->wants(p)) f(*c);
        if (order_dirty_) {
            walk_order_after(p, at, f);
            break;
        }
        if (list_versions_[pi] == version) {
            ++i;
            continue;
        }
        version = list_versions_[pi];
        i = static_cast<size_t>(
            std::upper_bound(list.begin(), list.end(), at,
                             [](uint32_t v, const Behaviour* b) { return v < b->order_index_; }) -
            list.begin());
    }
    --walking_;
}

template <class F>
void Scene::walk_order_after(Phase p, uint32_t after, F& f) {
    for (size_t i = static_cast<size_t>(after) + 1; i < order_.size(); ++i)
        if (order_[i]->wants(p)) f(*order_[i]);
}

}  // namespace platform
