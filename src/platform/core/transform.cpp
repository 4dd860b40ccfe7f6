/*
 * Keeps cached world poses in step with local ones. A local write marks the transform and its
 * subtree dirty; the next read recomputes, pulling the parent up to date first. World setters
 * convert into the parent's space and store local values, so they take the same path.
 */
#include "platform/core/transform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/game_object.h"

namespace platform {

// Each local value is bound to the new transform, so later writes mark this one and not the
// source.
Transform::Transform(const Transform& o)
    : local_position(o.local_position, this),
      local_rotation(o.local_rotation, this),
      local_scale(o.local_scale, this),
      parent(o.parent) {}

Transform& Transform::operator=(const Transform& o) {
    if (this == &o) return *this;
    local_position = static_cast<const Vec3&>(o.local_position);
    local_rotation = static_cast<const Quat&>(o.local_rotation);
    local_scale = static_cast<const Vec3&>(o.local_scale);
    parent = o.parent;
    mark_changed();
    return *this;
}

void Transform::invalidate() const {
    // Everything below a dirty transform is dirty already: a transform is only recomputed
    // after its parent, so the walk can stop here.
    if (dirty_) return;
    dirty_ = true;
    // The walk goes through the owner's children; with no owner, only this transform is marked.
    if (!owner_) return;
    for (const auto& ch : owner_->children()) ch->transform().invalidate();
}

void Transform::recompute() const {
    if (!parent) {
        world_position_ = local_position;
        world_rotation_ = local_rotation;
        world_scale_ = local_scale;
    } else {
        // Refreshing the parent first keeps the rule that invalidate() relies on: a clean
        // transform has a clean parent.
        parent->refresh();
        world_position_ = parent->world_position_ +
                          parent->world_rotation_ * (parent->world_scale_ * local_position);
        world_rotation_ = glm::normalize(parent->world_rotation_ * local_rotation);
        world_scale_ = parent->world_scale_ * local_scale;
    }
    seen_parent_ = parent;
    dirty_ = false;
    ++version_;
#ifndef NDEBUG
    seen_position_ = local_position;
    seen_rotation_ = local_rotation;
    seen_scale_ = local_scale;
#endif
}

#ifndef NDEBUG
void Transform::check_unchanged() const {
    for (const Transform* t = this; t; t = t->parent) {
        // A dirty transform may differ from its last snapshot, which recompute() will renew.
        if (t->dirty_) continue;
        const bool same =
            std::memcmp(&t->seen_position_, &static_cast<const Vec3&>(t->local_position),
                        sizeof(Vec3)) == 0 &&
            std::memcmp(&t->seen_rotation_, &static_cast<const Quat&>(t->local_rotation),
                        sizeof(Quat)) == 0 &&
            std::memcmp(&t->seen_scale_, &static_cast<const Vec3&>(t->local_scale), sizeof(Vec3)) ==
                0;
        if (!same) {
            std::fprintf(stderr,
                         "transform of '%s' had a local value written in place; assign whole "
                         "values or call mark_changed()\n",
                         t->owner_ ? t->owner_->name().c_str() : "?");
            std::abort();
        }
    }
}
#endif

// Inverts the formula in recompute(): with an unrotated parent at x = 10 and scale 2, a target of
// x = 14 gives rel 4 and local 2. An axis with zero scale gets local 0, avoiding a division by
// zero.
void Transform::set_position(Vec3 p) {
    if (!parent) {
        local_position = p;
        return;
    }
    const Vec3 s = parent->lossy_scale();
    const Vec3 rel = glm::inverse(parent->rotation()) * (p - parent->position());
    local_position =
        Vec3{s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

void Transform::set_rotation(Quat q) {
    if (!parent) {
        local_rotation = glm::normalize(q);
        return;
    }
    local_rotation = glm::normalize(glm::inverse(parent->rotation()) * q);
}

}  // namespace platform
