#pragma once
// A track laid round a tracked machine's wheels, run by how far one of them rolls: the links
// lie in groups that move as one (straight runs sliding along their own z axis, the ends round
// the wheels turning about their own x axis), and since every link looks like the next, each
// group only ever moves by less than one link before it steps back by exactly one, which looks
// the same. The rollers inside the loop turn with it. Forwards, backwards and against the other
// track when the machine turns on the spot: each track runs as its own side's wheel rolls.
#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"
#include "platform/core/handles.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

class TrackBelt : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<TrackBelt>& t);
    // One of a VehicleController's wheels, on this track's side: the controller is the nearest
    // one above it.
    ObjectRef wheel;
    float pitch = 0.15f;         // metres from one link to the next
    float radius = 0.4f;         // of the loop round the ends, at the links
    RefList<ObjectRef> runs;     // slide along their own z as the machine rolls forward
    RefList<ObjectRef> ends;     // turn about their own x as the machine rolls forward
    RefList<ObjectRef> rollers;  // turn about their own x, at roller_radius
    float roller_radius = 0.1f;

    void start() override;
    void late_update() override;
    // How far the track has run, metres (forward positive).
    float travel() const { return travel_; }

private:
    struct Rest {
        ObjectRef object;
        Vec3 position;
        Quat rotation;
    };
    std::vector<Rest> runs_, ends_, rollers_;
    float travel_ = 0;
};

}  // namespace platform
