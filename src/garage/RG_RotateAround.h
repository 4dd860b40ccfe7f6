#pragma once
// The showroom camera: keeps the camera on a sphere round the vehicle on show, looking at it.
// A drag across the screen turns it round the vehicle and tilts it within limits; with nobody
// dragging it may turn slowly on its own.
#include "platform/core/registry.h"

namespace game {

class RG_RotateAround : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<RG_RotateAround>& t);

    platform::ObjectRef target;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float rotationSpeed = 0;

    void start() override;
    void update() override;
    void late_update() override;
    void on_gui(const platform::PointerEvent& e) override;

private:
    static float ClampAngle(float angle, float min, float max);
    // Repeating after a long release: lets the drag run on for a moment, then ends it.
    void StartCounting();
    void apply_pose();
    // The first touch on a phone, the mouse elsewhere; z = 0.
    static platform::Vec3 pointer_position();

    float x = 0;  // turn about the world up axis, degrees; grows without bound
    float y = 0;  // tilt, degrees, within yMinLimit..yMaxLimit
    platform::Vec3 position{0, 0, 0};
    platform::Quat rotation{1, 0, 0, 0};

public:
    // A drag is in progress and moves the camera.
    static bool isDrag;
    // From a press to its release.
    static bool isMousePressed;

private:
    float counter = 0;
    platform::Vec3 mouseUpPosition{0, 0, 0};
    platform::Vec3 mouseDownPosition{0, 0, 0};
    float xMouseMoved = 0;
    float yMouseMoved = 0;
};

}  // namespace game
