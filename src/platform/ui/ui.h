#pragma once
// Screen-space UI: rectangles laid out on a 1280x720 reference canvas scaled to the screen,
// images, labels, buttons and sliders, and the routing of pointer events to them.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;
class Scene;
class Engine;

struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

class RectTransform : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<RectTransform>& t);
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};  // of the pivot, from the anchor box, canvas units
    Vec2 size{100, 100};  // added to the anchor box's size
    // The rectangle on the reference canvas.
    Rect canvas_rect() const;
};

// One step run by a button or slider: call a handler, or show or hide an object.
struct Binding {
    enum class Kind { Call, Show, Hide };
    Kind kind = Kind::Call;
    ObjectRef target;
    std::string component;
    std::string handler;
    HandlerArg arg;
    void run() const;
    std::string describe() const;
};
using Bindings = std::vector<Binding>;

template <>
struct FieldCodec<Bindings> {
    static std::string kind() { return "bindings"; }
    static void read(Bindings& v, const Json& j, LoadContext& c);
    static std::string show(const Bindings& v);
};

class Image : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Image>& t);
    Color color{1, 1, 1, 1};
    TextureRef texture;
    bool raycast_target = true;
    // An empty texture leaves the image as it is.
    void set_texture(const TextureRef& t) {
        if (t) texture = t;
    }
    // A named look of the front end's one UI theme ("panel", "primary", "coin"...); it takes the
    // place of the colour, so every screen that names it looks the same. Empty: the colour.
    std::string style;
};

class Text : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Text>& t);
    std::string text;
    float size = 32;
    Color color{1, 1, 1, 1};
    std::string align = "center";  // left, center, right
    bool raycast_target = false;

    // Setting the text it already holds changes and allocates nothing.
    void set_text(std::string_view t) {
        if (text != t) text.assign(t);
    }
    void set_number(long long n);
    const std::string& get_text() const { return text; }
};

class Button : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Button>& t);
    Bindings press;
    Bindings release;
    Bindings click;
    bool interactable = true;
    // A keyboard key (by its name: "Escape", "R") that presses this button on desktop while it
    // is shown and reachable, as a click at its centre would.
    std::string key;
    bool held() const { return held_ > 0; }

private:
    friend class UiSystem;
    int held_ = 0;
};

class Slider : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Slider>& t);
    float min = 0;
    float max = 1;
    float value = 1;
    Bindings press;
    float get_value() const { return value; }
    void set_value(float v);
    // The value for a pointer at canvas x.
    float value_at(float canvas_x) const;
};

// The least sizes that a touch screen asks for, in screen pixels: a control (button or slider)
// at least `control_px` in each direction, so that a thumb finds it, and text at least
// `text_px` high. Zero: no floor (a mouse needs none).
struct TouchSizes {
    float control_px = 0;
    float text_px = 0;
};

class UiSystem {
public:
    explicit UiSystem(Engine& e) : engine_(e) {}
    // A button smaller than the floor grows about its centre, its children with it; a slider
    // keeps its look and takes presses over the grown rectangle.
    void set_touch_sizes(TouchSizes t) { touch_ = t; }
    const TouchSizes& touch_sizes() const { return touch_; }
    // The rectangle, on the reference canvas, where a press reaches the control.
    Rect touch_rect(const RectTransform& r) const;
    // Canvas units to screen pixels: the canvas height matches the screen.
    float scale() const;
    Vec2 to_screen(Vec2 canvas) const;
    Vec2 to_canvas(Vec2 screen) const;
    Rect screen_rect(const RectTransform& r) const;

    // The topmost shown hit target under a screen point, or nothing.
    GameObject* hit_test(Scene& s, Vec2 screen) const;
    // The button a key presses: of the shown buttons that carry the key (by name, any case),
    // the topmost one that a press at its centre would reach; or nothing.
    GameObject* key_target(Scene& s, std::string_view key) const;
    // The last in scene order (the one drawn on top) of the shown, enabled buttons that
    // `wanted` picks and that a press at their centre reaches; null when none.
    GameObject* topmost_button(Scene& s,
                               const std::function<bool(const GameObject&)>& wanted) const;
    // Routes this frame's pointer events to buttons, sliders and on_gui.
    void route(Scene& s, const std::vector<PointerEvent>& events);
    void clear() { pressed_.clear(); }

private:
    Engine& engine_;
    std::unordered_map<int, ObjectRef> pressed_;  // finger -> button or slider object
    TouchSizes touch_;
};

}  // namespace platform
