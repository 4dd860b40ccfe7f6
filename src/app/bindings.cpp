#include "app/bindings.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace app {

namespace {
constexpr int key(SDL_Scancode s) { return static_cast<int>(s); }
// The HUD's pause buttons of the three modes.
constexpr const char* kPauseButtons[] = {"pausebtn", "PauseButton"};
}  // namespace

void define_controls(platform::Controls& c) {
    using B = SDL_GameControllerButton;
    // The driving axes stay on the stick and the triggers; the keys and the brake are free.
    c.define("forward", "Forward", {key(SDL_SCANCODE_UP), key(SDL_SCANCODE_W)});
    c.define("back", "Back", {key(SDL_SCANCODE_DOWN), key(SDL_SCANCODE_S)});
    c.define("left", "Left", {key(SDL_SCANCODE_LEFT), key(SDL_SCANCODE_A)});
    c.define("right", "Right", {key(SDL_SCANCODE_RIGHT), key(SDL_SCANCODE_D)});
    c.define("brake", "Brake",
             {key(SDL_SCANCODE_SPACE), pad_code(B::SDL_CONTROLLER_BUTTON_A),
              pad_code(B::SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
              pad_code(B::SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)});
    // Each tool movement holds the HUD button of that movement on whichever machine is driven;
    // the machines share keys where their movements match (R and F lift whatever lifts).
    c.define("liftup", "Fork / arms / boom up",
             {key(SDL_SCANCODE_R), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_UP)},
             {"forkup", "ArmsUp", "BoomUp"});
    c.define("liftdown", "Fork / arms / boom down",
             {key(SDL_SCANCODE_F), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
             {"forkdown", "ArmsDown", "BoomDown"});
    c.define("tiltup", "Bucket up / arm in",
             {key(SDL_SCANCODE_T), pad_code(B::SDL_CONTROLLER_BUTTON_Y)}, {"BucketUp", "ArmIn"});
    c.define("tiltdown", "Bucket down / arm out",
             {key(SDL_SCANCODE_G), pad_code(B::SDL_CONTROLLER_BUTTON_X)}, {"BucketDown", "ArmOut"});
    c.define("bucketin", "Digger bucket in", {key(SDL_SCANCODE_Y)}, {"BucketIn"});
    c.define("bucketout", "Digger bucket out", {key(SDL_SCANCODE_H)}, {"BucketOut"});
    c.define("swingleft", "Swing left",
             {key(SDL_SCANCODE_Q), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_LEFT)}, {"SwingLeft"});
    c.define("swingright", "Swing right",
             {key(SDL_SCANCODE_E), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_RIGHT)}, {"SwingRight"});
    c.define("craneup", "Crane up", {key(SDL_SCANCODE_I)}, {"CraneUp"});
    c.define("cranedown", "Crane down", {key(SDL_SCANCODE_K)}, {"CraneDown"});
    c.define("cranemidout", "Crane middle out", {key(SDL_SCANCODE_O)}, {"CraneMidOut"});
    c.define("cranemidin", "Crane middle in", {key(SDL_SCANCODE_L)}, {"CraneMidIn"});
    c.define("cranetipout", "Crane tip out", {key(SDL_SCANCODE_U)}, {"CraneTipOut"});
    c.define("cranetipin", "Crane tip in", {key(SDL_SCANCODE_J)}, {"CraneTipIn"});
    // Pause takes Resume too: the pause panel covers the pause button while it shows.
    c.define(
        "pause", "Pause",
        {key(SDL_SCANCODE_ESCAPE), key(SDL_SCANCODE_P), pad_code(B::SDL_CONTROLLER_BUTTON_START)},
        {kPauseButtons[0], kPauseButtons[1], "resume", "Resume"});
    c.define("camera", "Camera", {key(SDL_SCANCODE_C), pad_code(B::SDL_CONTROLLER_BUTTON_BACK)},
             {"CameraView"});
    c.set_namer([](int code) -> std::string {
        // As the buttons are printed on the common pads, not as SDL spells them.
        static const char* const pad[] = {
            "A",       "B",  "X",  "Y",        "Back",       "Guide",      "Start",      "L-stick",
            "R-stick", "LB", "RB", "D-pad up", "D-pad down", "D-pad left", "D-pad right"};
        if (code >= platform::Controls::kPadBase) {
            const int b = code - platform::Controls::kPadBase;
            if (b < static_cast<int>(std::size(pad))) return std::string("Pad ") + pad[b];
            return "Pad " + std::to_string(b);
        }
        const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        return n && *n ? n : "Key " + std::to_string(code);
    });
}

void load_controls(platform::Engine& e) {
    define_controls(e.controls());
    // Mended bindings are saved, so that the damage is told once, not at every start.
    if (e.controls().load(e.prefs())) e.controls().save(e.prefs());
}

bool capture_input(platform::Engine& e, int code) { return e.controls().offer(code, e.prefs()); }

std::optional<platform::Vec2> pause_button(platform::Engine& e) {
    if (!e.has_scene()) return std::nullopt;
    platform::GameObject* o = e.ui().topmost_button(e.scene(), [](const platform::GameObject& g) {
        return std::find(std::begin(kPauseButtons), std::end(kPauseButtons), g.name()) !=
               std::end(kPauseButtons);
    });
    if (!o) return std::nullopt;
    return e.ui().screen_rect(*o->find_component<platform::RectTransform>()).center();
}

std::optional<platform::Vec2> bound_button(platform::Engine& e, int code, const char* key_name) {
    const platform::Controls& controls = e.controls();
    const platform::Controls::Action* action = controls.action_of(code);
    auto centre = [&](platform::GameObject* o) {
        return e.ui().screen_rect(*o->find_component<platform::RectTransform>()).center();
    };
    std::optional<platform::Vec2> at;
    if (action)
        if (platform::GameObject* o =
                e.ui().topmost_button(e.scene(), [&](const platform::GameObject& g) {
                    return std::find(action->buttons.begin(), action->buttons.end(), g.name()) !=
                           action->buttons.end();
                }))
            at = centre(o);
    if (at || !key_name) return at;
    // Other buttons keep the key their scene gives them (Escape to go back); an action's own
    // buttons answer to its bindings only, so that a key moved elsewhere lets go of them.
    platform::GameObject* t = e.ui().key_target(e.scene(), key_name);
    if (!t) return at;
    for (const platform::Controls::Action& a : controls.actions())
        if (std::find(a.buttons.begin(), a.buttons.end(), t->name()) != a.buttons.end()) return at;
    return centre(t);
}

}  // namespace app
