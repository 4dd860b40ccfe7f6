#pragma once
// The wheel loader's working tools: the lifting arms and the bucket, each turned about its own
// x axis while its held button is down, and the automatic bucket cycle that fills or empties
// the bucket at a loading or unloading point.
#include "platform/core/registry.h"

namespace game {

class wheelloader : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<wheelloader>& t);

    float armsmovespeed = 0;    // degrees per second
    float bucketmovespeed = 0;  // degrees per second
    platform::ObjectRef arms;
    platform::ObjectRef bucket;

    // Held tool buttons; they outlive the scene, so creation clears them.
    static bool armsdown;
    static bool armsup;
    static bool bucketdown;
    static bool bucketup;

    // Quaternion x of the arms at which each direction stops.
    static constexpr double kArmsLowLimit = -0.03158685;
    static constexpr double kArmsHighLimit = 0.2502167;

    void start() override;
    void update() override;
    void on_disable() override;

    void armsuptrue();
    void armsupfalse();
    void armsdowntrue();
    void armsdownfalse();
    void bucketuptrue();
    void bucketupfalse();
    void bucketdowntrue();
    void bucketdownfalse();

    // The x component of the arms' rotation as the limits read it.
    double arms_limit_x() const;
    bool cycle_running() const { return cycle_running_; }

private:
    platform::Sequence stonecall();

    // One bucket cycle at a time: the mission trigger keeps `throughstones` set for the
    // cycle's first 8 s, and a run started on every one of those frames would hand the
    // controls back and hide the fill bar again for 8 s after the cycle has ended.
    bool cycle_running_ = false;
};

}  // namespace game
