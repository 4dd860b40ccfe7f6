/*
 * Owns the tree of objects and flattens their components into one call order plus a list per
 * phase, so that a frame need not walk the tree. Structural changes only set a flag, and the next
 * request for the components rebuilds everything. A component whose state changes is moved in or
 * out of the phase lists in place. Removal takes two steps: objects are marked first, then taken
 * out of the tree by the flush.
 */
#include "platform/core/scene.h"

#include <algorithm>

namespace platform {

namespace {
uint64_t g_next_serial = 1;
}

Scene::Scene(std::string name) : name_(std::move(name)), serial_(g_next_serial++) {}

Scene::~Scene() { unload(); }

GameObject* Scene::add_root(std::unique_ptr<GameObject> obj) {
    roots_.push_back(std::move(obj));
    order_dirty_ = true;
    return roots_.back().get();
}

ObjectRef Scene::find_active(std::string_view name) const {
    GameObject* found = nullptr;
    for_each_object([&](GameObject* o) {
        // The visit can't stop early, so the test on found keeps the first match.
        if (!found && o->active_in_hierarchy() && o->name() == name) found = o;
    });
    return found ? found->ref() : ObjectRef{};
}

ObjectRef Scene::find(std::string_view name) const {
    GameObject* found = nullptr;
    for_each_object([&](GameObject* o) {
        if (!found && o->name() == name) found = o;
    });
    return found ? found->ref() : ObjectRef{};
}

const std::vector<Behaviour*>& Scene::components() {
    // During a walk the caller gets the old order; the flag stays set until a later call can
    // rebuild.
    if (order_dirty_ && walking_ == 0) {
        order_.clear();
        for_each_object([&](GameObject* o) {
            for (auto& c : o->components()) order_.push_back(c.get());
        });
        order_dirty_ = false;
        rebuild_lists();
    }
    return order_;
}

void Scene::rebuild_lists() {
    for (auto& l : lists_) l.clear();
    for (size_t i = 0; i < order_.size(); ++i) {
        Behaviour* c = order_[i];
        // Filling the lists in this order leaves each one sorted by order_index_, which the binary
        // searches here and in for_each_active rely on.
        c->order_index_ = static_cast<uint32_t>(i);
        c->listed_ = 0;
        for (int p = 0; p < kPhaseCount; ++p) {
            if (!c->wants(static_cast<Phase>(p))) continue;
            lists_[static_cast<size_t>(p)].push_back(c);
            c->listed_ |= phase_bit(static_cast<Phase>(p));
        }
    }
    for (auto& v : list_versions_) ++v;
}

void Scene::note_state(Behaviour& c) {
    // Until the next rebuild the indices are not to be trusted; the rebuild lists everything.
    if (order_dirty_) return;
    if (c.order_index_ >= order_.size() || order_[c.order_index_] != &c) return;
    for (int pi = 0; pi < kPhaseCount; ++pi) {
        const Phase p = static_cast<Phase>(pi);
        const bool want = c.wants(p);
        const bool have = (c.listed_ & phase_bit(p)) != 0;
        if (want == have) continue;
        auto& list = lists_[static_cast<size_t>(pi)];
        // Indices are unique, so this lands on the component itself if it is listed, otherwise on
        // the place to insert it.
        auto it =
            std::lower_bound(list.begin(), list.end(), c.order_index_,
                             [](const Behaviour* b, uint32_t v) { return b->order_index_ < v; });
        if (want) {
            list.insert(it, &c);
            c.listed_ |= phase_bit(p);
        } else {
            list.erase(it);
            c.listed_ &= static_cast<uint8_t>(~phase_bit(p));
        }
        // Tells a running walk to find its place again. At index 2 of {0, 2, 5}, inserting 1
        // shifts the list, and the search past 2 still finds 5.
        ++list_versions_[static_cast<size_t>(pi)];
    }
}

void Scene::request_destroy(GameObject* o) {
    if (o->pending_destroy()) return;
    o->mark_destroy();
    doomed_.push_back(o->ref());
}

void Scene::flush_destroyed() {
    if (doomed_.empty()) return;
    // A doomed object may sit under another doomed one; remove the outermost ones only.
    std::vector<ObjectRef> doomed;
    // Requests made by the hooks below land in the emptied doomed_ and wait for the next flush, so
    // this loop's vector never grows under it.
    doomed.swap(doomed_);
    for (const ObjectRef& r : doomed) {
        GameObject* o = r.ptr();
        if (!o) continue;  // already gone with an outer one
        bool under_doomed = false;
        for (GameObject* p = o->parent(); p; p = p->parent())
            if (p->pending_destroy()) under_doomed = true;
        if (under_doomed) continue;
        // Both notices must come before the erase, which destroys the object.
        if (o->active_in_hierarchy()) o->refresh_active(false);
        o->notify_destroy();
        auto remove_from = [o](std::vector<std::unique_ptr<GameObject>>& v) {
            auto it = std::find_if(v.begin(), v.end(), [o](auto& u) { return u.get() == o; });
            if (it != v.end()) v.erase(it);
        };
        if (o->parent())
            remove_from(
                const_cast<std::vector<std::unique_ptr<GameObject>>&>(o->parent()->children()));
        else
            remove_from(roots_);
    }
    order_dirty_ = true;
}

void Scene::unload() {
    if (unloaded_) return;
    // Set before the hooks run, so a nested call, or the destructor after an explicit unload, does
    // nothing.
    unloaded_ = true;
    for (auto& r : roots_)
        if (r->active_in_hierarchy()) r->refresh_active(false);
    for (auto& r : roots_) r->notify_destroy();
}

}  // namespace platform
