/*
 * Turns a JSON list of keyframes into movement of an object's local pose. Loading checks the keys
 * and stores them in the order given; each update then advances the clock, and apply() blends the
 * two keys around the current time. Rotations are written as Euler degrees but blended as
 * quaternions, which are kept in the keys themselves.
 */
#include "platform/core/animation.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/host.h"
#include "platform/core/registry.h"
#include "platform/core/services.h"

namespace platform {

void FieldCodec<std::vector<AnimationKey>>::read(std::vector<AnimationKey>& v, const Json& j,
                                                 LoadContext& c) {
    if (!j.is_array() || j.empty()) return c.error("expected a list of keyframes");
    v.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        PathScope p(c, "[" + std::to_string(i) + "]");
        const Json& k = j[i];
        if (!k.is_object() || !k.contains("t") || !k["t"].is_number())
            return c.error("a keyframe needs a time \"t\"");
        AnimationKey key;
        key.t = k["t"].get<float>();
        for (auto& [name, val] : k.items()) {
            PathScope q(c, name);
            if (name == "t") continue;
            if (name == "position")
                key.has_position = read_vec(val, 3, &key.position.x, c);
            else if (name == "rotation")
                key.has_rotation = read_vec(val, 3, &key.rotation.x, c);
            else
                c.error("unknown key");
        }
        // Equal times are allowed and make a jump. A key that goes back is reported but still
        // stored, so one load can report several bad keys.
        if (!v.empty() && key.t < v.back().t) c.error("keyframe times must not go back");
        v.push_back(key);
    }
}

void Animation::describe(ComponentTypeBuilder<Animation>& t) {
    t.field("keys", &Animation::keys).field("loop", &Animation::loop);
}

void Animation::update() {
    time_ += Host::current().time().delta_time();
    apply();
}

namespace {
const Quat& orientation(AnimationKey& k) {
    // A new key has zero angles and the identity quaternion, which already agree, so it needs no
    // conversion.
    if (k.rotation != k.orientation_of) {
        k.orientation = euler(k.rotation);
        k.orientation_of = k.rotation;
    }
    return k.orientation;
}
}  // namespace

void Animation::apply() {
    if (keys.empty()) return;
    const float len = keys.back().t;
    float t = time_;
    // With a length of 4 and a clock at 9, a loop gives 1 and a single run stays at 4. A zero
    // length is kept out because fmod by zero gives NaN.
    if (len > 0) t = loop ? std::fmod(time_, len) : std::min(time_, len);
    // Finds the last key at or before t. With keys at 0, 2 and 4 and t = 3, i stops at 1 and f is
    // (3 - 2) / (4 - 2) = 0.5.
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].t <= t) ++i;
    AnimationKey& a = keys[i];
    // At the last key b is a itself, so the span is zero and the pose holds.
    AnimationKey& b = keys[i + 1 < keys.size() ? i + 1 : i];
    const float span = b.t - a.t;
    const float f = span > 0 ? (t - a.t) / span : 0;
    ObjectRef o = object();
    if (a.has_position) o.set_local_position(glm::mix(a.position, b.position, f));
    if (a.has_rotation) o.set_local_rotation(glm::slerp(orientation(a), orientation(b), f));
}

}  // namespace platform
