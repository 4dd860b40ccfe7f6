#pragma once
#include "platform/core/math.h"

namespace platform {

// Local pose of an object relative to its parent; world values are derived on demand by
// walking the parent chain (scenes are shallow, so this stays cheap).
class Transform {
public:
    Vec3 local_position{0, 0, 0};
    Quat local_rotation{1, 0, 0, 0};
    Vec3 local_scale{1, 1, 1};

    const Transform* parent = nullptr;

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    // A point in this object's local space, in world space.
    Vec3 transform_point(Vec3 local) const;
};

}  // namespace platform
