#pragma once
namespace platform {
class Registry;
// Registers the engine's own components: transforms for UI, physics, rendering, audio,
// driving and animation.
void register_platform_components(Registry& r);
}  // namespace platform
