#pragma once
// The excavator's working parts: boom, arm, bucket and swing turn while their buttons are held,
// the swing and the boom stop at fixed bounds, and touching the sand volumes runs the pick-up,
// dump and hand-over steps of the sand missions.
#include "platform/core/registry.h"

namespace game {

class excavator : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<excavator>& t);
    void start() override;
    void update() override;
    void on_trigger_enter(platform::ObjectRef other) override;

    platform::ObjectRef sanddropp1;
    platform::ObjectRef sanddropp2;
    float movingspeed = 0;  // degrees per second: boom, arm and swing
    float bucketmove = 0;   // degrees per second: bucket
    platform::ObjectRef upperarm;
    platform::ObjectRef lowerarm;
    platform::ObjectRef bucket;
    platform::ObjectRef body;
    platform::ObjectRef excavtorbtns;
    platform::ObjectRef gameplaybtns;

    // Held tool buttons; they outlive the scene.
    static bool down;
    static bool up;
    static bool inn;
    static bool outt;
    static bool right;
    static bool left;
    static bool bucketin;
    static bool bucketout;

    void upperarmuptrue() { up = true; }
    void upperarmupfalse() { up = false; }
    void upperarmdowntrue() { down = true; }
    void upperarmdownfalse() { down = false; }
    void innerarmintrue() { inn = true; }
    void innerarminfalse() { inn = false; }
    void innerarmouttrue() { outt = true; }
    void innerarmoutfalse() { outt = false; }
    void bucketintrue() { bucketin = true; }
    void bucketinfalse() { bucketin = false; }
    void bucketouttrue() { bucketout = true; }
    void bucketoutfalse() { bucketout = false; }
    void bodyrotaterighttrue() { right = true; }
    void bodyrotaterightfalse() { right = false; }
    void bodyrotatelefttrue() { left = true; }
    void bodyrotateleftfalse() { left = false; }

    // The bucket's dump over a drop point, which both drops begin with: the sand falls, the
    // bucket stops.
    platform::Sequence dump(platform::ObjectRef drop);
    platform::Sequence dropsand1();
    platform::Sequence dropsand2();
    platform::Sequence completecall();

    // Swing and boom bounds, on quaternion components of the parts' rotations relative to the
    // excavator itself.
    static constexpr double kSwingLeftBound = 0.05456328;
    static constexpr double kSwingRightBound = 0.9003815;
    static constexpr double kSwingRightLoadedBound = 0.7071081;
    static constexpr double kBoomDownLoadedBound = -0.5438167;

    // A part's rotation relative to the excavator: equal to its world rotation while the
    // excavator stands level and faces +z, and turning with the chassis otherwise.
    platform::Quat relative_rotation(const platform::ObjectRef& part) const;

private:
    static void clear_flags();
    // The sand the bucket carries.
    platform::ObjectRef load() const { return bucket.child(1); }
};

}  // namespace game
