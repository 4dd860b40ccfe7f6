#include "app/bindings.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace app {

namespace {
constexpr int key(SDL_Scancode s) { return static_cast<int>(s); }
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
    // Each tool movement holds the HUD button of that movement on whichever machine is driven.
    c.define("liftup", "Lift up", {key(SDL_SCANCODE_R), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_UP)},
             {"forkup", "ArmsUp", "BoomUp", "CraneUp"});
    c.define("liftdown", "Lift down",
             {key(SDL_SCANCODE_F), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
             {"forkdown", "ArmsDown", "BoomDown", "CraneDown"});
    c.define("tiltup", "Bucket up", {key(SDL_SCANCODE_T), pad_code(B::SDL_CONTROLLER_BUTTON_Y)},
             {"BucketUp", "BucketIn"});
    c.define("tiltdown", "Bucket down", {key(SDL_SCANCODE_G), pad_code(B::SDL_CONTROLLER_BUTTON_X)},
             {"BucketDown", "BucketOut"});
    c.define("swingleft", "Swing left / out",
             {key(SDL_SCANCODE_Q), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
             {"SwingLeft", "CraneMidOut"});
    c.define("swingright", "Swing right / in",
             {key(SDL_SCANCODE_E), pad_code(B::SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
             {"SwingRight", "CraneMidIn"});
    c.define("reachout", "Reach out", {key(SDL_SCANCODE_Z), pad_code(B::SDL_CONTROLLER_BUTTON_B)},
             {"ArmOut", "CraneTipOut"});
    c.define("reachin", "Reach in", {key(SDL_SCANCODE_X)}, {"ArmIn", "CraneTipIn"});
    // Pause takes Resume too: the pause panel covers the pause button while it shows.
    c.define(
        "pause", "Pause",
        {key(SDL_SCANCODE_ESCAPE), key(SDL_SCANCODE_P), pad_code(B::SDL_CONTROLLER_BUTTON_START)},
        {"pausebtn", "PauseButton", "resume", "Resume"});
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
    e.controls().load(e.prefs());
}

bool capture_input(platform::Engine& e, int code) {
    if (!e.controls().offer(code)) return false;
    e.controls().save(e.prefs());
    return true;
}

std::optional<platform::Vec2> bound_button(platform::Engine& e, int code, const char* key_name) {
    const platform::Controls::Action* action = e.controls().action_of(code);
    std::optional<platform::Vec2> at;
    e.scene().for_each_object([&](platform::GameObject* o) {
        auto* b = o->find_component<platform::Button>();
        if (!b || !o->active_in_hierarchy() || !b->enabled()) return;
        const bool bound = action && std::find(action->buttons.begin(), action->buttons.end(),
                                               o->name()) != action->buttons.end();
        const bool own_key =
            key_name && !b->key.empty() && SDL_strcasecmp(b->key.c_str(), key_name) == 0;
        if (!bound && !own_key) return;
        auto* rt = o->find_component<platform::RectTransform>();
        if (!rt) return;
        const platform::Vec2 c = e.ui().screen_rect(*rt).center();
        for (platform::GameObject* h = e.ui().hit_test(e.scene(), c); h; h = h->parent())
            if (h->find_component<platform::Button>()) {
                if (h == o) at = c;  // later in scene order draws on top, so the last one wins
                break;
            }
    });
    return at;
}

}  // namespace app
