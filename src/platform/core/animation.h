#pragma once
// A looping keyframed animation of the local pose. It plays while enabled and starts from its
// beginning each time its object is shown again.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/field_codec.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

struct AnimationKey {
    float t = 0;
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};  // Euler degrees
    // The same rotation as a quaternion, made again only when `rotation` changes.
    Quat orientation{1, 0, 0, 0};
    Vec3 orientation_of{0, 0, 0};
    bool has_position = false;
    bool has_rotation = false;
};

template <>
struct FieldCodec<std::vector<AnimationKey>> {
    static std::string kind() { return "keyframes"; }
    static void read(std::vector<AnimationKey>& v, const Json& j, LoadContext& c);
    static std::string show(const std::vector<AnimationKey>& v) {
        return std::to_string(v.size()) + " keys";
    }
};

class Animation : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Animation>& t);
    std::vector<AnimationKey> keys;
    bool loop = true;

    void on_enable() override {
        time_ = 0;
        apply();
    }
    void update() override;
    float time() const { return time_; }

private:
    void apply();
    float time_ = 0;
};

}  // namespace platform
