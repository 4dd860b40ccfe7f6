#pragma once
// A ghost: the poses of a machine through a run, sampled 20 times a second, and a see-through
// copy of the machine's meshes that follows them. The copy has no body, no volume and no
// behaviour: nothing collides with it and no trigger sees it.
//
// The file is text, one sample a line:
//   ghost 1
//   m PATH COUNT                 a machine: the object at PATH (child indices from the scene's
//                                roots, "12/0") and the number of objects in its subtree
//   n I A X Y Z W QX QY QZ       COUNT of them: each object's shown flag and local pose as the
//                                machine first appeared, depth first (0 is the machine itself)
//   f T PATH X Y Z W QX QY QZ [I A X Y Z W QX QY QZ]...
//                                at T seconds: the machine's world pose, then each object
//                                whose flag or local pose differs from that first one
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/handles.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace platform {

class Scene;

struct GhostPose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    bool shown = true;
};

// One machine's samples: its world pose and every object's local pose, whole.
struct GhostMachine {
    std::string path;
    std::vector<GhostPose> base;  // as it first appeared
};

struct GhostSample {
    float time = 0;
    int machine = 0;               // index into the track's machines
    GhostPose root;                // world pose of the machine
    std::vector<GhostPose> parts;  // local poses, one per object of the machine's subtree
};

class GhostTrack {
public:
    static constexpr float kRate = 20;  // samples a second
    // A file's text, checked whole: false with the line and what is wrong, and nothing kept.
    static bool parse(const std::string& text, GhostTrack& out, std::string& error);
    bool empty() const { return samples_.empty(); }
    float duration() const { return samples_.empty() ? 0 : samples_.back().time; }
    const std::vector<GhostMachine>& machines() const { return machines_; }
    const std::vector<GhostSample>& samples() const { return samples_; }
    // The two samples around `t` and how far between them; both the same at the ends, or
    // where the machine changes.
    void around(float t, const GhostSample*& a, const GhostSample*& b, float& f) const;

private:
    friend class GhostRecorder;
    std::vector<GhostMachine> machines_;
    std::vector<GhostSample> samples_;
};

// Samples a machine while a run goes on and writes the file. The samples are kept as poses;
// the text is written from them when it is asked for, since most runs never keep theirs.
class GhostRecorder {
public:
    // Takes a sample when `t` has reached the next one's time (every 1/20 s of run time).
    void sample(float t, const ObjectRef& machine);
    bool due(float t) const { return t + 1e-4f >= next_; }
    const std::string& text() const;
    bool empty() const { return samples_.empty(); }

private:
    struct Moved {
        size_t index;  // in the machine's subtree, depth first
        GhostPose pose;
    };
    struct Sample {
        float time;
        size_t machine;
        GhostPose root;
        size_t moved_end;  // this sample's objects end here in moved_
    };
    std::vector<GhostMachine> machines_;
    std::vector<Sample> samples_;
    std::vector<Moved> moved_;
    std::vector<GameObject*> nodes_;  // scratch, kept to spare an allocation a sample
    float next_ = 0;
    // The text so far, and how much of the samples and machines it holds.
    mutable std::string text_ = "ghost 1\n";
    mutable size_t written_ = 0, machines_written_ = 0;
};

// The path of child indices from the scene's roots to an object: "12/0".
std::string object_path(const GameObject& o);
// The object at such a path, or an empty handle.
ObjectRef object_at_path(const Scene& s, const std::string& path);

// Draws a track: holds the see-through copies under its own object, one per machine of the
// track, built from the machines of the running scene with the ghost's material.
class Ghost : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<Ghost>& t);
    MaterialRef material;

    // Builds the copies; false (with the reason) when the scene's machines are not those the
    // track was recorded on, and then nothing is shown.
    bool set_track(GhostTrack track, std::string& error);
    // Poses the copy at `t` seconds of the run, between the samples around it.
    void show_at(float t);
    void clear();
    const GhostTrack& track() const { return track_; }
    // The copy of machine `m` (for tests): its root, with the machine's subtree below.
    ObjectRef copy_of(int m) const;

private:
    GhostTrack track_;
    std::vector<std::vector<ObjectRef>> copies_;  // per machine, its objects depth first
};

}  // namespace platform
