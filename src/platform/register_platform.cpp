/*
 * Ties the engine's own component types to text names in the Registry that the caller passes in.
 * One function does it with an add call per type and keeps no state of its own, so the result
 * lives wholly in that Registry. The includes bring in the declarations of the types, since each
 * call names its type as a template argument.
 */
#include "platform/register_platform.h"

#include "platform/audio/audio.h"
#include "platform/core/animation.h"
#include "platform/core/piston.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/runtime/ghost.h"
#include "platform/soil/soil_field.h"
#include "platform/soil/soil_tool.h"
#include "platform/ui/fill_bar.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/machine_effects.h"
#include "platform/vehicle/track_belt.h"
#include "platform/vehicle/vehicles.h"

namespace platform {

// Each string is spelled like its type but is separate from it: renaming a class leaves the
// registered name as it was until the string is changed too.
void register_platform_components(Registry& r) {
    r.add<RectTransform>("RectTransform");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<Slider>("Slider");
    r.add<FillBar>("FillBar");
    r.add<Rigidbody>("Rigidbody");
    r.add<CarriedLoad>("CarriedLoad");
    r.add<BoxCollider>("BoxCollider");
    r.add<MeshRenderer>("MeshRenderer");
    r.add<Ghost>("Ghost");
    r.add<ModelRenderer>("ModelRenderer");
    r.add<Camera>("Camera");
    r.add<Light>("Light");
    r.add<AudioSource>("AudioSource");
    r.add<Animation>("Animation");
    r.add<Piston>("Piston");
    r.add<VehicleController>("VehicleController");
    r.add<Upright>("Upright");
    r.add<FollowCamera>("FollowCamera");
    r.add<Hitch>("Hitch");
    r.add<TrackBelt>("TrackBelt");
    r.add<SoilField>("SoilField");
    r.add<SoilTool>("SoilTool");
    r.add<VehicleSound>("VehicleSound");
    r.add<ParticleEmitter>("ParticleEmitter");
    r.add<MachineEffects>("MachineEffects");
}

}  // namespace platform
