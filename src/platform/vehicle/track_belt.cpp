#include "platform/vehicle/track_belt.h"

#include <cmath>

#include "platform/core/registry.h"
#include "platform/vehicle/vehicles.h"

namespace platform {

void TrackBelt::describe(ComponentTypeBuilder<TrackBelt>& t) {
    t.field("wheel", &TrackBelt::wheel)
        .field("pitch", &TrackBelt::pitch)
        .field("radius", &TrackBelt::radius)
        .field("runs", &TrackBelt::runs)
        .field("ends", &TrackBelt::ends)
        .field("rollers", &TrackBelt::rollers)
        .field("roller_radius", &TrackBelt::roller_radius);
}

void TrackBelt::start() {
    // Where the scene put them is where they stand with the track at rest.
    auto keep = [](const RefList<ObjectRef>& list, std::vector<Rest>& out) {
        out.clear();
        for (const ObjectRef& o : list)
            if (o) out.push_back({o, o.local_position(), o.local_rotation()});
    };
    keep(runs, runs_);
    keep(ends, ends_);
    keep(rollers, rollers_);
}

void TrackBelt::late_update() {
    Ref<VehicleController> vehicle;
    for (ObjectRef o = wheel; o && !vehicle; o = o.parent()) vehicle = o.get<VehicleController>();
    if (!vehicle) return;
    travel_ = vehicle->rolled(wheel);
    // Less than one link along: the groups never stray from where the links lie at rest.
    const float step = std::max(pitch, 1e-3f);
    float along = std::fmod(travel_, step);
    if (along < 0) along += step;
    for (const Rest& r : runs_)
        r.object.set_local_position(r.position + r.rotation * Vec3{0, 0, along});
    const Vec3 x{1, 0, 0};
    for (const Rest& r : ends_)
        r.object.set_local_rotation(r.rotation *
                                    glm::angleAxis(along / std::max(radius, 1e-3f), x));
    // A roller's whole turns look alike too: the angle is kept within one.
    const float turn = std::fmod(travel_ / std::max(roller_radius, 1e-3f), 2 * glm::pi<float>());
    for (const Rest& r : rollers_)
        r.object.set_local_rotation(r.rotation * glm::angleAxis(turn, x));
}

}  // namespace platform
