#pragma once
// The game's actions and their default keys and pad buttons, in the engine's bindings table:
// driving, braking, every tool movement, pause and the camera. Key codes are SDL scancodes;
// pad buttons are SDL's game controller buttons from Controls::kPadBase on.
#include <SDL.h>

#include <optional>

#include "platform/core/math.h"
#include "platform/runtime/controls.h"

namespace platform {
class Engine;
}

namespace app {

constexpr int pad_code(SDL_GameControllerButton b) {
    return platform::Controls::kPadBase + static_cast<int>(b);
}

// Defines every action with its defaults and names the codes as SDL does ("Left", "Pad A").
void define_controls(platform::Controls& c);
// The game's actions with the player's bindings from the store.
void load_controls(platform::Engine& e);
// A key or pad button pressed: a waiting capture takes it, and a binding it makes is stored at
// once. False when no capture waited.
bool capture_input(platform::Engine& e, int code);
// Where a key or pad button presses: the centre of the topmost shown button that its action
// holds (or that carries the key's name as its own key) and that a press there would reach.
std::optional<platform::Vec2> bound_button(platform::Engine& e, int code, const char* key_name);
// The centre of the level's own pause button while it is shown and a press there reaches it
// (never the pause panel's Resume, which the pause action also holds).
std::optional<platform::Vec2> pause_button(platform::Engine& e);

}  // namespace app
