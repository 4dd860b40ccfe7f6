#pragma once
// A crane prop: an outer arm that swings up and down about its own x axis, and a middle and an
// inner arm that slide along their own forward axis like the sections of a telescopic boom.
// Six held buttons set and clear its control flags; every frame it first stops each movement
// whose world-space limit is reached, then moves every part whose flag is still set.
#include "platform/core/registry.h"

namespace game {

class crane : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<crane>& t);

    // Limits in world values, compared as doubles. The arm's swing is read from the x component
    // of its world rotation; the slides from the world z of each arm, which matches where the
    // crane stands in its level.
    static constexpr double kOuterArmUp = -0.2620627;
    static constexpr double kOuterArmDown = 0.0005136325;
    static constexpr double kMiddleArmOut = 182.6671;
    static constexpr double kMiddleArmIn = 170.8401;
    static constexpr double kInnerArmOut = 186.8168;
    static constexpr double kInnerArmIn = 170.6091;

    // Degrees per second for the swing, world units per second for the slides.
    float movingspeed = 0;
    platform::ObjectRef outerarm;
    platform::ObjectRef middlearm;
    platform::ObjectRef innerarm;

    // Held buttons; like every control flag they outlive the scene.
    static bool outerarmup;
    static bool outerarmdown;
    static bool middlearmout;
    static bool middlearmin;
    static bool innerarmout;
    static bool innerarmin;

    void outerarmuptrue();
    void outerarmupfalse();
    void outerarmdowntrue();
    void outerarmdownfalse();
    void middlearmouttrue();
    void middlearmoutfalse();
    void middlearmintrue();
    void middlearminfalse();
    void innerarmouttrue();
    void innerarmoutfalse();
    void innerarmintrue();
    void innerarminfalse();

    void start() override;
    void update() override;
};

}  // namespace game
