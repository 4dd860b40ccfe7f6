/*
 * Turns keyboard, controller and on-screen input into one VehicleInput. DriveFeed takes window
 * events one at a time, keeps the held keys in a table and passes each event on to Gamepads, which
 * tracks the open pads. A read then looks up the bound keys, polls the pads and sums the lot with
 * the on-screen values. Bindings are looked up at read time, so a changed one counts from the next
 * read.
 */
#include "app/drive_input.h"

#include <algorithm>
#include <cmath>

namespace app {

float dead_zone(float v, float zone) {
    const float a = std::abs(v);
    if (a <= zone) return 0;
    return std::copysign(std::min(1.0f, (a - zone) / (1 - zone)), v);
}

platform::VehicleInput merge_drive_input(const platform::VehicleInput& on_screen,
                                         const KeyState& keys, const PadState& pad) {
    platform::VehicleInput in = on_screen;
    // Opposite keys cancel out. The sums may pass 1 on the way and are clamped only at the end:
    // on-screen 1 plus the up key's 1 less a full left trigger still gives 1.
    in.throttle += (keys.up ? 1.0f : 0.0f) - (keys.down ? 1.0f : 0.0f);
    in.steer += (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
    in.throttle += dead_zone(pad.throttle, 0.05f) - dead_zone(pad.reverse, 0.05f);
    in.steer += dead_zone(pad.stick_x);
    in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);
    in.brake = in.brake || keys.brake || pad.brake;
    return in;
}

Gamepads::Gamepads() {
    subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!subsystem_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) pads_.push_back(c);
}

Gamepads::~Gamepads() {
    // Pads are closed while the subsystem that opened them still runs.
    for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::event(const SDL_Event& ev) {
    if (!subsystem_) return;
    if (ev.type == SDL_CONTROLLERDEVICEADDED) {
        if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
            if (std::find(pads_.begin(), pads_.end(), c) == pads_.end()) pads_.push_back(c);
        }
    } else if (ev.type == SDL_CONTROLLERDEVICEREMOVED) {
        // A removal carries an instance id, where an arrival carries a device index. If no open
        // pad has that id, gone is null and matches nothing, as the list holds no null pointers.
        SDL_GameController* gone = SDL_GameControllerFromInstanceID(ev.cdevice.which);
        std::erase_if(pads_, [&](SDL_GameController* c) {
            if (c != gone) return false;
            SDL_GameControllerClose(c);
            return true;
        });
    }
}

int Gamepads::button_code(const SDL_Event& ev) {
    if (ev.type != SDL_CONTROLLERBUTTONDOWN && ev.type != SDL_CONTROLLERBUTTONUP) return -1;
    return platform::Controls::kPadBase + ev.cbutton.button;
}

PadState Gamepads::read(const platform::Controls& controls) const {
    PadState out;
    auto axis = [](SDL_GameController* c, SDL_GameControllerAxis a) {
        return static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
    };
    const platform::Controls::Action* brake = controls.find("brake");
    for (SDL_GameController* c : pads_) {
        const float x = axis(c, SDL_CONTROLLER_AXIS_LEFTX);
        // Compared by size without sign, so -0.8 on one pad beats 0.5 on another. Values stay raw
        // here; merge_drive_input applies the dead zones.
        if (std::abs(x) > std::abs(out.stick_x)) out.stick_x = x;
        out.throttle = std::max(out.throttle, axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        out.reverse = std::max(out.reverse, axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        if (brake)
            for (int code : brake->codes)
                if (code >= platform::Controls::kPadBase &&
                    SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(
                                                       code - platform::Controls::kPadBase)))
                    out.brake = true;
    }
    return out;
}

KeyState keys_from(const platform::Controls& c, const Uint8* state, int count) {
    auto held = [&](const char* action) {
        const platform::Controls::Action* a = c.find(action);
        if (!a) return false;
        // An action's codes mix keys and pad buttons; only those inside the key table are looked
        // up.
        for (int code : a->codes)
            if (code < platform::Controls::kPadBase && code < count && state[code]) return true;
        return false;
    };
    KeyState s;
    s.up = held("forward");
    s.down = held("back");
    s.left = held("left");
    s.right = held("right");
    s.brake = held("brake");
    return s;
}

void DriveFeed::event(const SDL_Event& ev) {
    pads_.event(ev);
    if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP) return;
    const int code = static_cast<int>(ev.key.keysym.scancode);
    // Code 0 is SDL's unknown key; the upper bound keeps the write inside the table.
    if (code > 0 && code < SDL_NUM_SCANCODES)
        held_[static_cast<size_t>(code)] = ev.type == SDL_KEYDOWN ? 1 : 0;
}

KeyState DriveFeed::keys(const platform::Controls& c) const {
    return keys_from(c, held_.data(), static_cast<int>(held_.size()));
}

platform::VehicleInput DriveFeed::read(const platform::Controls& c,
                                       const platform::VehicleInput& on_screen) const {
    return merge_drive_input(on_screen, keys(c), pads_.read(c));
}

}  // namespace app
