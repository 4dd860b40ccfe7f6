#pragma once
// The player's driving input from every device at once: the keyboard (the bound keys, by
// default arrows or WASD and space to brake), game controllers (left stick steers, right trigger
// drives, left trigger backs up, the bound buttons brake) and the on-screen controls. They add up,
// so a player may use any of them; the result is what the active vehicle gets.
#include <SDL.h>

#include <array>
#include <vector>

#include "platform/runtime/controls.h"
#include "platform/vehicle/vehicles.h"

namespace app {

struct KeyState {
    bool up = false, down = false, left = false, right = false, brake = false;
};

struct PadState {
    float stick_x = 0;   // -1 left .. 1 right
    float throttle = 0;  // right trigger, 0..1
    float reverse = 0;   // left trigger, 0..1
    bool brake = false;
};

// Sticks rest a little off centre: inside the dead zone they count as centred, and past it the
// travel is rescaled so that steering still starts from zero.
float dead_zone(float v, float zone = 0.15f);

platform::VehicleInput merge_drive_input(const platform::VehicleInput& on_screen,
                                         const KeyState& keys, const PadState& pad);

// The game controllers plugged in, opened as they come and closed as they go.
class Gamepads {
public:
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    void event(const SDL_Event& ev);
    // The strongest ask of all pads together; `brake` from the buttons bound to it.
    PadState read(const platform::Controls& c) const;
    // A pad button went down or up: its code in the bindings table, or -1 for other events.
    static int button_code(const SDL_Event& ev);

private:
    bool subsystem_ = false;
    std::vector<SDL_GameController*> pads_;
};

// The driving keys held in `state` (SDL's keyboard state, `count` scancodes long).
KeyState keys_from(const platform::Controls& c, const Uint8* state, int count);

// What the player's keys and controllers ask of the active vehicle, followed from the window's
// events. The keys held are the ones whose key-down came without its key-up yet: SDL lets go
// of every held key with events of its own when the window loses the keyboard, and events
// pushed into the queue (the soak's) count like a real keyboard's.
class DriveFeed {
public:
    void event(const SDL_Event& ev);
    KeyState keys(const platform::Controls& c) const;
    platform::VehicleInput read(const platform::Controls& c,
                                const platform::VehicleInput& on_screen) const;

private:
    std::array<Uint8, SDL_NUM_SCANCODES> held_{};
    Gamepads pads_;
};

}  // namespace app
