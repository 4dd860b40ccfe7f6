#pragma once
// The main menu's settings: on-screen control size, left-handed layout, steering sensitivity
// and the wheel's dead zone, the camera, and the key and pad bindings (one BindingRow each).
// Every change goes to the prefs store at once.
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class OptionsPanel : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<OptionsPanel>& t);
    void start() override;
    // On a touch screen the key and pad list stays hidden: there are no keys to bind.
    void on_enable() override;
    void update() override;
    // Leaving the panel leaves no capture waiting for a key.
    void on_disable() override;

    void controlsize(int step);
    void lefthanded();
    void camera(int view);
    void resetcontrols();

    platform::Ref<platform::Slider> sensitivity;
    platform::Ref<platform::Slider> deadzone;
    platform::Ref<platform::Text> sizelabel;
    platform::Ref<platform::Text> handlabel;
    platform::Ref<platform::Text> cameralabel;
    platform::Ref<platform::Text> message;
    platform::ObjectRef keylist;  // the rows of key and pad bindings

private:
    void show();
    // The slider values last written to the store.
    float shown_sensitivity_ = -1;
    float shown_deadzone_ = -1;
};

// One action's row: its keys and pad buttons, and a press that waits for a new one.
class BindingRow : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<BindingRow>& t);
    void update() override;
    void capture();

    std::string action;
    platform::Ref<platform::Text> label;

private:
    std::vector<int> shown_codes_;
    bool shown_capturing_ = false;
    bool shown_ = false;
};

// The HUD's camera button (and its key): follow, near follow, high view in turn.
class CameraChoice : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<CameraChoice>& t);
    void start() override;
    void next();

    platform::Ref<platform::Text> label;
};

// Left-handed players get the tool buttons on the left; the driving controls go right.
class HandedLayout : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<HandedLayout>& t);
    void start() override;
};

// The HUD's tool, pause and camera buttons carry the key their action is bound to now, so that
// their labels name it ("Fork Up [U]" once lift up is moved to U).
class BoundKeys : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<BoundKeys>& t);
    void start() override;
};

const char* camera_name(int view);

}  // namespace game
