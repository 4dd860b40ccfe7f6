/*
 * Sets the exhaust's level from the engine load and saves up dust over frames, releasing it in
 * whole particles at the feet of wheels that touch active soil. Without a VehicleController on the
 * same object nothing happens.
 */
#include "platform/vehicle/machine_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/runtime/engine.h"
#include "platform/soil/soil_field.h"
#include "platform/vehicle/vehicles.h"

namespace platform {

namespace {

// The wheel's lowest point: its radius below its centre, as the controller reads it.
Vec3 foot_of(const GameObject& wheel, float radius) {
    const Transform& t = wheel.transform();
    // With no radius set, half the wheel's world scale along x stands in.
    const float r = radius > 0 ? radius : 0.5f * std::abs(t.lossy_scale().x);
    return t.position() - Vec3(0, r, 0);
}

bool on_soil(Vec3 foot) {
    for (const SoilField* f : SoilField::all()) {
        int x = 0, z = 0;
        if (!f->game_object().active_in_hierarchy() || !f->cell_at(foot, x, z)) continue;
        // The gap counts both ways, so a wheel sunk slightly into the soil also qualifies.
        if (std::abs(f->cell_top(x, z).y - foot.y) < MachineEffects::kOnSoil) return true;
    }
    return false;
}

}  // namespace

void MachineEffects::describe(ComponentTypeBuilder<MachineEffects>& t) {
    t.field("exhaust", &MachineEffects::exhaust)
        .field("dust", &MachineEffects::dust)
        .field("idle", &MachineEffects::idle)
        .field("dust_rate", &MachineEffects::dust_rate);
}

void MachineEffects::update() {
    const auto* vc = game_object().find_component<VehicleController>();
    if (!vc) return;
    if (ParticleEmitter* e = exhaust.ptr())
        e->level = idle + (1 - idle) * std::clamp(std::abs(vc->engine_load()), 0.0f, 1.0f);
    ParticleEmitter* d = dust.ptr();
    const float speed = std::abs(vc->speed());
    if (!d || speed < 0.5f) return;
    // At 5 m/s, rate 12 and 60 frames a second this adds 0.2, about one particle every fifth
    // frame. Growth stops at 7.5 m/s.
    owed_ += dust_rate * std::min(speed / 5, 1.5f) * time().delta_time();
    if (owed_ < 1) return;
    const int n = static_cast<int>(owed_);
    // The fraction is carried over, or low rates would lose it.
    owed_ -= static_cast<float>(n);
    // The signed speed makes dust follow the machine in reverse too.
    const Vec3 carried = 0.3f * vc->speed() * vc->drive_forward();
    for (const ObjectRef& w : vc->wheels) {
        const GameObject* o = w.ptr();
        if (!o || !o->active_in_hierarchy()) continue;
        const Vec3 foot = foot_of(*o, vc->wheel_radius);
        if (on_soil(foot)) d->burst_at(foot, n, carried);
    }
}

}  // namespace platform
