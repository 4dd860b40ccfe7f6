#pragma once
// What a machine gives off as it works: smoke from its exhaust that thickens with the throttle,
// and dust from under its wheels (or tracks) where they roll on soil.
#include "platform/core/behaviour.h"
#include "platform/core/handles.h"
#include "platform/render/particles.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

// On a machine's root, beside its VehicleController.
class MachineEffects : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<MachineEffects>& t);
    Ref<ParticleEmitter> exhaust;  // its level follows the engine's load
    Ref<ParticleEmitter> dust;     // its style, made at each wheel that rolls on soil
    float idle = 0.15f;            // the exhaust's level with the engine ticking over
    float dust_rate = 12;          // particles a second from each wheel at 5 m/s
    // How far a wheel's foot may be off the soil's surface and still raise dust, metres.
    static constexpr float kOnSoil = 0.3f;

    void update() override;

private:
    float owed_ = 0;
};

}  // namespace platform
