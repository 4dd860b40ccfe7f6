/*
 * Edits the player's settings in the menu and applies the camera, layout and key choices to the
 * HUD. The setting handlers load the whole record, change one value and save it, and the panel's
 * labels are then rewritten from the store by show(). Sliders and binding rows have no such call:
 * their update() compares the present value with the last one handled and acts on a difference.
 * The layout and key labels are applied in start(), so a setting changed afterwards shows there
 * only when start() runs again.
 */
#include "menu/OptionsPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"
#include "state/settings.h"

namespace game {

using namespace platform;

const char* camera_name(int view) {
    static const char* const names[] = {"Follow", "Near follow", "High view"};
    // A view outside the range is named as view 0, "Follow". The table needs a name for each of
    // the kViews views, in the order of their numbers.
    return names[view >= 0 && view < FollowCamera::kViews ? view : 0];
}

void OptionsPanel::describe(ComponentTypeBuilder<OptionsPanel>& t) {
    t.field("sensitivity", &OptionsPanel::sensitivity)
        .field("deadzone", &OptionsPanel::deadzone)
        .field("sizelabel", &OptionsPanel::sizelabel)
        .field("handlabel", &OptionsPanel::handlabel)
        .field("cameralabel", &OptionsPanel::cameralabel)
        .field("message", &OptionsPanel::message)
        .field("keylist", &OptionsPanel::keylist);
    t.handler("controlsize", &OptionsPanel::controlsize)
        .handler("lefthanded", &OptionsPanel::lefthanded)
        .handler("camera", &OptionsPanel::camera)
        .handler("resetcontrols", &OptionsPanel::resetcontrols);
}

void OptionsPanel::start() {
    const Settings s = Settings::load(prefs());
    sensitivity->set_value(s.steer_sensitivity);
    deadzone->set_value(s.wheel_dead_zone);
    // Read back from the sliders rather than copied from s: should a slider hold something other
    // than what it was given, update() would otherwise take the difference for a move and save it.
    shown_sensitivity_ = sensitivity->get_value();
    shown_deadzone_ = deadzone->get_value();
    controls().cancel_capture();
    message->set_text("");
    show();
}

void OptionsPanel::on_enable() {
    if (input().is_mobile_platform())
        keylist.hide();
    else
        keylist.show();
}

void OptionsPanel::on_disable() { controls().cancel_capture(); }

void OptionsPanel::show() {
    static const char* const sizes[] = {"Small", "Medium", "Large"};
    const Settings s = Settings::load(prefs());
    sizelabel->set_text(sizes[s.control_size]);
    handlabel->set_text(s.left_handed ? "Left-handed" : "Right-handed");
    cameralabel->set_text(camera_name(s.camera));
}

void OptionsPanel::update() {
    // The sliders are read every frame; the store hears only of a value that moved.
    const float steer = sensitivity->get_value();
    const float dead = deadzone->get_value();
    if (steer != shown_sensitivity_ || dead != shown_deadzone_) {
        // Loaded afresh, not kept from start(), so that a size, hand or camera chosen since then
        // is not overwritten with its old value.
        Settings s = Settings::load(prefs());
        s.steer_sensitivity = steer;
        s.wheel_dead_zone = dead;
        s.save(prefs());
        shown_sensitivity_ = steer;
        shown_deadzone_ = dead;
    }
    message->set_text(controls().message());
}

void OptionsPanel::controlsize(int step) {
    Settings s = Settings::load(prefs());
    s.control_size = step;
    s.save(prefs());
    show();
}

void OptionsPanel::lefthanded() {
    Settings s = Settings::load(prefs());
    s.left_handed = !s.left_handed;
    s.save(prefs());
    show();
}

void OptionsPanel::camera(int view) {
    Settings s = Settings::load(prefs());
    s.camera = view;
    s.save(prefs());
    // Saving alone would not reach the vehicle package, which holds its own current view.
    vehicles().set_camera_view(s.camera);
    show();
}

void OptionsPanel::resetcontrols() {
    // The rows need no call from here: BindingRow::update() sees that the codes differ and
    // rewrites its label.
    controls().restore_defaults();
    controls().save(prefs());
}

void BindingRow::describe(ComponentTypeBuilder<BindingRow>& t) {
    t.field("action", &BindingRow::action)
        .field("label", &BindingRow::label)
        .handler("capture", &BindingRow::capture);
}

void BindingRow::update() {
    // The label is written again only when the binding or the wait for a key changed.
    const Controls::Action* a = controls().find(action);
    const bool capturing = controls().capturing() == action;
    // shown_ forces the first write. An action with no codes and no capture running equals the
    // initial fields, so without it that label would never be filled. An action that is not found
    // gives null and does not take this early return.
    if (shown_ && a && a->codes == shown_codes_ && capturing == shown_capturing_) return;
    label->set_text(controls().describe(action));
    shown_codes_ = a ? a->codes : std::vector<int>{};
    shown_capturing_ = capturing;
    shown_ = true;
}

void BindingRow::capture() { controls().begin_capture(action); }

void CameraChoice::describe(ComponentTypeBuilder<CameraChoice>& t) {
    t.field("label", &CameraChoice::label).handler("next", &CameraChoice::next);
}

void CameraChoice::start() {
    vehicles().set_camera_view(Settings::load(prefs()).camera);
    label->set_text(camera_name(vehicles().camera_view()));
}

void CameraChoice::next() {
    Settings s = Settings::load(prefs());
    // Steps from the view in use, not from the stored one. The remainder wraps the last view to
    // the first: with three views, 2 gives (2 + 1) % 3 = 0.
    s.camera = (vehicles().camera_view() + 1) % FollowCamera::kViews;
    s.save(prefs());
    vehicles().set_camera_view(s.camera);
    label->set_text(camera_name(s.camera));
}

void HandedLayout::describe(ComponentTypeBuilder<HandedLayout>&) {}

void HandedLayout::start() {
    if (!Settings::load(prefs()).left_handed) return;
    // The held buttons (something on press, something on release) are the tool movements;
    // menus and the pause button stay where they are.
    scene().for_each_object([](GameObject* o) {
        auto* b = o->find_component<Button>();
        auto* rt = o->find_component<RectTransform>();
        if (!b || !rt || b->press.empty() || b->release.empty()) return;
        // Both edges are copied first, because each new anchor comes from the opposite old one.
        // Anchors 0.8 to 0.95 become 0.05 to 0.2, still in ascending order; a pivot of 1 becomes 0
        // and a position of -120 becomes 120. Mirroring twice would restore the old layout, so
        // this must run once per scene.
        const float lo = rt->anchor_min.x, hi = rt->anchor_max.x;
        rt->anchor_min.x = 1 - hi;
        rt->anchor_max.x = 1 - lo;
        rt->pivot.x = 1 - rt->pivot.x;
        rt->position.x = -rt->position.x;
    });
}

void BoundKeys::describe(ComponentTypeBuilder<BoundKeys>&) {}

void BoundKeys::start() {
    const Controls& c = controls();
    scene().for_each_object([&](GameObject* o) {
        auto* b = o->find_component<Button>();
        if (!b) return;
        for (const Controls::Action& a : c.actions()) {
            if (std::find(a.buttons.begin(), a.buttons.end(), o->name()) == a.buttons.end())
                continue;
            // Cleared first, so that an action bound only to pad buttons leaves no key on the
            // label. Otherwise the first code below kPadBase is used, even if pad codes come
            // before it. The first action that lists the button decides; a button in no action's
            // list keeps its key.
            b->key.clear();
            for (int code : a.codes)
                if (code < Controls::kPadBase) {
                    b->key = c.code_name(code);
                    break;
                }
            return;
        }
    });
}

}  // namespace game
