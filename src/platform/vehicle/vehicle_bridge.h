#pragma once
// The Bullet side of the vehicle package, for the engine layer's own tools (a benchmark that
// compares against a bare Bullet world). Game code never includes this header.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

namespace platform {

struct PhysicsBody;

// The ray-cast vehicle on a body, or none when the body is not a vehicle's.
const btRaycastVehicle* raycast_vehicle(const PhysicsBody& b);

}  // namespace platform
