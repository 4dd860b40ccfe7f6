/*
 * Lays out anchored rectangles, loads and runs the bindings of buttons and sliders, and routes
 * pointer events to them. Layout turns the screen size into a scale and a canvas size, then works
 * down the parent chain; hit tests bring the pointer back through the same scale. A press finds
 * the topmost hit object and climbs to its control, which is kept per finger so that the later
 * drag and release go to it. Bindings are checked against the registry as they load, while
 * deferred callbacks fill in their targets.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/scene.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {
constexpr float kCanvasW = 1280, kCanvasH = 720;

// The canvas keeps the reference size on a 16:9 screen and grows along the longer side
// elsewhere, so that anchored elements stay against the screen's edges and never crowd closer
// together than they do at 16:9.
float canvas_scale(int w, int h) {
    // The smaller ratio wins: 2400x1080 gives min(1.5, 1.875) = 1.5, so the canvas becomes
    // 1600x720, wider than the reference but no shorter.
    return std::min(static_cast<float>(h) / kCanvasH, static_cast<float>(w) / kCanvasW);
}
Vec2 canvas_size() {
    if (!Engine::has_current()) return {kCanvasW, kCanvasH};
    const Engine& e = Engine::current();
    const float s = canvas_scale(e.screen_width(), e.screen_height());
    // A screen with no width or height has scale 0; the reference size stands in, so nothing is
    // divided by zero.
    if (s <= 0) return {kCanvasW, kCanvasH};
    return {static_cast<float>(e.screen_width()) / s, static_cast<float>(e.screen_height()) / s};
}

// A rectangle grown about its centre to at least `least` in each direction.
Rect at_least(Rect r, float least) {
    const Vec2 c = r.center();
    // Each direction is raised on its own: 40x100 with a least of 60 becomes 60x100 about the same
    // centre.
    const Vec2 half = glm::max(r.size(), Vec2{least, least}) * 0.5f;
    return {c - half, c + half};
}

// The touch floor in canvas units, or 0.
float least_control() {
    if (!Engine::has_current()) return 0;
    Engine& e = Engine::current();
    const float px = e.ui().touch_sizes().control_px;
    const float s = canvas_scale(e.screen_width(), e.screen_height());
    // The floor is given in pixels and layout works in canvas units, so a floor of 90 px at scale
    // 1.5 is 60 units.
    return px > 0 && s > 0 ? px / s : 0;
}

std::string arg_text(const HandlerArg& a) {
    if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&a)) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", *f);
        return b;
    }
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    // An argument holding none of these prints as nothing, so the call reads "name()".
    return "";
}
}  // namespace

void RectTransform::describe(ComponentTypeBuilder<RectTransform>& t) {
    t.field("anchor_min", &RectTransform::anchor_min)
        .field("anchor_max", &RectTransform::anchor_max)
        .field("pivot", &RectTransform::pivot)
        .field("position", &RectTransform::position)
        .field("size", &RectTransform::size);
}

Rect RectTransform::canvas_rect() const {
    Rect parent{{0, 0}, canvas_size()};
    // The nearest ancestor with a RectTransform is the frame; plain objects between are skipped,
    // and with no such ancestor the whole canvas is. The call recurses to the top, and its result
    // includes any touch growth, which is how the children of a grown button grow with it.
    for (const GameObject* p = game_object().parent(); p; p = p->parent())
        if (auto* pr = p->find_component<RectTransform>()) {
            parent = pr->canvas_rect();
            break;
        }
    const Vec2 psize = parent.size();
    const Vec2 amin = parent.min + psize * anchor_min;
    const Vec2 abox = psize * (anchor_max - anchor_min);
    // With both anchors equal the box is empty and size is the whole size: the defaults on a
    // 1280x720 canvas give 590..690 by 310..410. With anchors 0 and 1, size is a difference: -20
    // gives 1260x700, an inset of 10 on each side when the pivot is central.
    const Vec2 sz = abox + size;
    const Vec2 piv = amin + abox * pivot + position;
    Rect r;
    r.min = piv - sz * pivot;
    r.max = r.min + sz;
    // A button on a touch screen is never smaller than a thumb.
    if (const float least = least_control(); least > 0 && game_object().find_component<Button>())
        r = at_least(r, least);
    return r;
}

void Binding::run() const {
    switch (kind) {
        case Kind::Show:
            target.show();
            return;
        case Kind::Hide:
            target.hide();
            return;
        case Kind::Call:
            break;
    }
    // The target may be gone by the time the binding runs; the call is then dropped.
    GameObject* o = target.ptr();
    if (!o) return;
    for (auto& c : o->components()) {
        const ComponentType* t = c->type();
        // Matched by type name, and the first component of that type takes the call; a second one
        // on the same object is not reached.
        if (!t || t->name != component) continue;
        const HandlerDesc* h = t->handler(handler);
        if (!h) return;
        // Noted before the handler runs, so any calls it sets off through other bindings are noted
        // after it. Without a current engine the handler still runs, just without the note.
        if (Engine::has_current())
            Engine::current().note_call(component + "." + handler + "(" + arg_text(arg) + ")");
        h->call(*c, arg);
        return;
    }
}

std::string Binding::describe() const {
    switch (kind) {
        case Kind::Show:
            return "show " + target.name();
        case Kind::Hide:
            return "hide " + target.name();
        case Kind::Call:
            break;
    }
    return target.name() + ":" + component + "." + handler + "(" + arg_text(arg) + ")";
}

// A binding is {"show": id}, {"hide": id} or
// {"call": id, "component": type, "handler": name, "arg": value}.
void FieldCodec<Bindings>::read(Bindings& v, const Json& j, LoadContext& c) {
    if (!j.is_array()) return c.error("expected a list of bindings");
    // The fixups of an earlier read (a prefab's own list) point into the storage replaced here.
    c.forget_deferred(&v);
    v.clear();
    // Sized once, before any entry is read: the deferred callbacks below hold references to
    // elements of v, and growing it later would leave them dangling.
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        PathScope p(c, "[" + std::to_string(i) + "]");
        const Json& b = j[i];
        Binding& out = v[i];
        if (!b.is_object()) {
            c.error("a binding is an object");
            continue;
        }
        // An unknown key is reported, but the rest of the entry is still read, so one load can
        // report several mistakes.
        for (auto& [k, val] : b.items())
            if (k != "show" && k != "hide" && k != "call" && k != "component" && k != "handler" &&
                k != "arg") {
                PathScope q(c, k);
                c.error("unknown key");
            }
        if (b.contains("show") || b.contains("hide")) {
            // When both keys are present, show wins and hide is not read.
            const bool show = b.contains("show");
            out.kind = show ? Binding::Kind::Show : Binding::Kind::Hide;
            // The object named may not exist yet, so its target is set when the id is resolved.
            // Passing &v as the owner lets forget_deferred drop this callback if the list is read
            // again.
            c.defer_object(
                b[show ? "show" : "hide"], [&out](GameObject* o) { out.target = o->ref(); }, &v);
            continue;
        }
        if (!b.contains("call") || !b.contains("component") || !b.contains("handler") ||
            !b["component"].is_string() || !b["handler"].is_string()) {
            c.error("a binding needs show, hide, or call with component and handler");
            continue;
        }
        out.kind = Binding::Kind::Call;
        out.component = b["component"].get<std::string>();
        out.handler = b["handler"].get<std::string>();
        // Type and handler are looked up at load, so a misspelt name is reported here; run() would
        // just return without a word.
        const ComponentType* type = c.registry().find(out.component);
        if (!type) {
            c.error("unknown component '" + out.component + "'");
            continue;
        }
        const HandlerDesc* h = type->handler(out.handler);
        if (!h) {
            c.error("component '" + out.component + "' has no handler '" + out.handler + "'");
            continue;
        }
        const Json* arg = b.contains("arg") ? &b["arg"] : nullptr;
        // The handler's declared kind decides what is accepted: 3 suits both Int and Float, 2.5
        // only Float. On a mismatch the error is reported and out.arg stays as it was.
        switch (h->arg) {
            case ArgKind::None:
                if (arg) c.error("handler '" + out.handler + "' takes no argument");
                break;
            case ArgKind::Int:
                if (!arg || !arg->is_number_integer())
                    c.error("handler '" + out.handler + "' takes an integer \"arg\"");
                else
                    out.arg = arg->get<int>();
                break;
            case ArgKind::Float:
                if (!arg || !arg->is_number())
                    c.error("handler '" + out.handler + "' takes a number \"arg\"");
                else
                    out.arg = arg->get<float>();
                break;
            case ArgKind::String:
                if (!arg || !arg->is_string())
                    c.error("handler '" + out.handler + "' takes a string \"arg\"");
                else
                    out.arg = arg->get<std::string>();
                break;
        }
        // A copy for the callback to own. The context is captured by reference instead, so it must
        // outlive the deferred callbacks.
        const std::string comp = out.component;
        c.defer_object(
            b["call"],
            [&out, &c, comp](GameObject* o) {
                // Whether the object carries the component can be known only now. The target is
                // set first, so it stays set even when the error is reported.
                out.target = o->ref();
                for (auto& k : o->components())
                    if (k->type() && k->type()->name == comp) return;
                c.error("object '" + o->name() + "' has no component '" + comp + "'");
            },
            &v);
    }
}

std::string FieldCodec<Bindings>::show(const Bindings& v) {
    std::string s;
    for (auto& b : v) s += (s.empty() ? "" : "; ") + b.describe();
    return s;
}

void Image::describe(ComponentTypeBuilder<Image>& t) {
    t.field("color", &Image::color)
        .field("texture", &Image::texture)
        .field("raycast_target", &Image::raycast_target)
        .field("style", &Image::style);
}

void Text::describe(ComponentTypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("size", &Text::size)
        .field("color", &Text::color)
        .field("align", &Text::align)
        .field("raycast_target", &Text::raycast_target);
}

void Text::set_number(long long n) {
    // The longest value, with its sign, takes 20 characters. Formatting on the stack lets set_text
    // compare before it touches the string, so a number shown every frame allocates nothing while
    // it is unchanged.
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, n);
    set_text(std::string_view(b, static_cast<size_t>(r.ptr - b)));
}

void Button::describe(ComponentTypeBuilder<Button>& t) {
    t.field("press", &Button::press)
        .field("release", &Button::release)
        .field("click", &Button::click)
        .field("interactable", &Button::interactable)
        .field("key", &Button::key);
}

void Slider::describe(ComponentTypeBuilder<Slider>& t) {
    t.field("min", &Slider::min)
        .field("max", &Slider::max)
        .field("value", &Slider::value)
        .field("press", &Slider::press);
}

void Slider::set_value(float v) {
    if (!std::isfinite(v)) return;  // a slider holds a place on its bar, and NaN is none
    // A slider may run backwards, with min above max, and std::clamp needs its bounds in order.
    value = std::clamp(v, std::min(min, max), std::max(min, max));
}

float Slider::value_at(float canvas_x) const {
    auto* rt = game_object().find_component<RectTransform>();
    if (!rt) return value;
    const Rect r = rt->canvas_rect();
    const float w = r.size().x;
    // A bar without width reads as its left end, min. Pointers beyond either end stick to it; with
    // min 10 and max 0, a quarter of the way along gives 7.5.
    const float f = w > 0 ? std::clamp((canvas_x - r.min.x) / w, 0.0f, 1.0f) : 0;
    return min + (max - min) * f;
}

float UiSystem::scale() const {
    return canvas_scale(engine_.screen_width(), engine_.screen_height());
}

Rect UiSystem::touch_rect(const RectTransform& r) const {
    const Rect c = r.canvas_rect();
    // Only sliders grow here, since canvas_rect() has already grown the buttons.
    const float least = least_control();
    return least > 0 && r.game_object().find_component<Slider>() ? at_least(c, least) : c;
}

Vec2 UiSystem::to_screen(Vec2 c) const { return c * scale(); }
Vec2 UiSystem::to_canvas(Vec2 p) const {
    const float s = scale();
    // At scale 0 there is no way back to the canvas, so the point is returned unchanged.
    return s > 0 ? p / s : p;
}
Rect UiSystem::screen_rect(const RectTransform& r) const {
    // Uses the drawn rectangle, not the touch one, so a slider's extra reach does not show here.
    const Rect c = r.canvas_rect();
    return {to_screen(c.min), to_screen(c.max)};
}

GameObject* UiSystem::hit_test(Scene& s, Vec2 screen) const {
    const Vec2 p = to_canvas(screen);
    GameObject* hit = nullptr;
    s.for_each_object([&](GameObject* o) {
        if (!o->active_in_hierarchy() || !o->is_ui()) return;
        bool target = false;
        for (auto& c : o->components()) {
            // A disabled image or text does not catch presses, but one enabled raycast target is
            // enough for the object.
            if (!c->enabled()) continue;
            if (auto* im = dynamic_cast<Image*>(c.get()); im && im->raycast_target) target = true;
            if (auto* tx = dynamic_cast<Text*>(c.get()); tx && tx->raycast_target) target = true;
        }
        // A button or slider does not count by itself: it needs a raycast target on its own object
        // or on a child, from which the press climbs to it.
        if (!target) return;
        auto* rt = o->find_component<RectTransform>();
        if (rt && touch_rect(*rt).contains(p)) hit = o;  // later in order draws on top
    });
    return hit;
}

namespace {
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters: std::tolower is undefined for negative values, which a plain char can
    // hold.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// Tries a press at the centre of each candidate with hit_test, so each one costs a further walk
// over the scene. `wanted` is called last, when the object is known to have an enabled Button and
// a RectTransform.
GameObject* UiSystem::topmost_button(Scene& s,
                                     const std::function<bool(const GameObject&)>& wanted) const {
    GameObject* target = nullptr;
    s.for_each_object([&](GameObject* o) {
        auto* b = o->find_component<Button>();
        auto* rt = o->find_component<RectTransform>();
        if (!b || !rt || !o->active_in_hierarchy() || !b->enabled() || !wanted(*o)) return;
        // Later in scene order draws on top, so the last one reachable wins.
        for (GameObject* h = hit_test(s, screen_rect(*rt).center()); h; h = h->parent())
            if (h->find_component<Button>()) {
                // A hit on a button's label climbs to that button and counts. Meeting another
                // button first means this one is covered at its centre.
                if (h == o) target = o;
                break;
            }
    });
    return target;
}

GameObject* UiSystem::key_target(Scene& s, std::string_view key) const {
    return topmost_button(s, [&](const GameObject& o) {
        const std::string& k = o.find_component<Button>()->key;
        // Buttons without a key have an empty one, which must not match an empty `key`.
        return !k.empty() && same_key(k, key);
    });
}

namespace {
// Climbs from the hit object to the nearest control able to take the press; null in gives null
// out. Unlike a disabled button, a disabled slider does not stop the climb.
GameObject* control_at_or_above(GameObject* o) {
    for (; o; o = o->parent()) {
        if (auto* b = o->find_component<Button>(); b && b->enabled() && b->interactable) return o;
        if (auto* s = o->find_component<Slider>(); s && s->enabled()) return o;
        if (o->find_component<Button>()) return nullptr;  // a disabled button swallows the press
    }
    return nullptr;
}
void run_all(const Bindings& bs) {
    for (auto& b : bs) b.run();
}
}  // namespace

void UiSystem::route(Scene& s, const std::vector<PointerEvent>& events) {
    for (const PointerEvent& e : events) {
        switch (e.kind) {
            case PointerEvent::Kind::Press: {
                GameObject* ctl = control_at_or_above(hit_test(s, e.position));
                if (!ctl) break;
                // Kept as a reference, not a pointer, because the object may be destroyed before
                // the finger lifts.
                pressed_[e.finger] = ctl->ref();
                if (auto* b = ctl->find_component<Button>()) {
                    // A count, not a flag: with two fingers on one button, lifting the first
                    // leaves it held.
                    ++b->held_;
                    run_all(b->press);
                } else if (auto* sl = ctl->find_component<Slider>()) {
                    run_all(sl->press);
                    sl->set_value(sl->value_at(to_canvas(e.position).x));
                }
                break;
            }
            case PointerEvent::Kind::Drag: {
                auto it = pressed_.find(e.finger);
                if (it == pressed_.end()) break;
                // The finger need not stay over the slider: value_at() clamps to the ends. A
                // slider hidden in mid-drag stops following.
                if (auto* o = it->second.ptr(); o && o->active_in_hierarchy())
                    if (auto* sl = o->find_component<Slider>())
                        sl->set_value(sl->value_at(to_canvas(e.position).x));
                break;
            }
            case PointerEvent::Kind::Release: {
                auto it = pressed_.find(e.finger);
                if (it == pressed_.end()) break;
                // Copied out because the erase below destroys the map's entry.
                ObjectRef target = it->second;
                pressed_.erase(it);
                GameObject* o = target.ptr();
                if (!o) break;
                auto* b = o->find_component<Button>();
                // Done before the check that the button is still shown; otherwise one hidden under
                // a finger would stay held. It stops at 0.
                if (b) b->held_ = std::max(0, b->held_ - 1);
                // The release goes to the control that got the press, if it is still shown.
                if (!o->active_in_hierarchy() || !b) break;
                run_all(b->release);
                // The release handlers may have destroyed, hidden or covered the button, so the
                // target and the hit are both looked up afresh. Sliding off before lifting gives a
                // release without a click.
                if (target.ptr() && control_at_or_above(hit_test(s, e.position)) == target.ptr())
                    run_all(b->click);
                break;
            }
        }
        // Then every active component sees the event; one shown during this frame (by this
        // very event, say) waits for its start() in the next frame, like its update().
        s.for_each_active(Phase::Pointer, [&e](Behaviour& c) { c.on_gui(e); });
    }
}

}  // namespace platform
