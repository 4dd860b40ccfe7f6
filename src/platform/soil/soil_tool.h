#pragma once
// A tool that digs: on a bucket, it takes the soil that its cutting box passes through (up to
// its capacity; what does not fit is pushed ahead of the edge), carries it, its mass on the
// machine, and tipped past its pouring angle pours it as grains that fall and add their volume
// where they land: on the field below, or with none below, on the nearest one.
//
// The mission's own objects keep their say: when the load object is shown the bucket holds a
// load (topped up from the soil under it once the scoop is done, if the dig took less), and
// while the pouring object is shown the bucket empties over the time the pour lasts.
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handles.h"
#include "platform/core/math.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;
class SoilField;
class Rigidbody;

class SoilTool : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<SoilTool>& t);

    // The cutting box in the tool's own frame.
    Vec3 cut_center{0, 0, 0};
    Vec3 cut_size{1, 1, 1};
    float capacity = 400;      // litres
    Vec3 opening{0, 1, 0};     // the open side, in the tool's frame
    float pour_angle = 100;    // degrees from up past which the open side pours
    float pour_rate = 300;     // litres a second, tipped
    float density = 1600;      // kilograms a cubic metre
    ObjectRef load;            // shown: the bucket holds a load
    float load_litres = 0;     // what a load is
    ObjectRef pouring;         // shown: the bucket pours
    float pour_time = 3;       // seconds
    float pour_wait = 2.2f;    // seconds after a drop that the pouring may take to come
    bool pour_on_drop = true;  // the load hidden means it was dropped (else it stays held)
    ObjectRef heap;            // drawn in the bucket, as high as it is full

    struct Grain {
        Vec3 pos;
        Vec3 vel;
        int units;
    };

    // Every tool shown in the scene.
    static const std::vector<SoilTool*>& all();
    // What the tools have done to the soil, in order, for as long as the program runs: what
    // a scoop took from a field (negative), what a pour gave one (positive), what a top-up
    // took, and after each the total of all soil. The trace says the same in words.
    struct Event {
        enum Kind { Field, TopUp, Total } kind;
        int64_t units;
    };
    static const std::vector<Event>& ledger();
    // All the soil there is: every field shown, every bucket and every grain in flight.
    static int64_t total_units();

    int64_t held() const { return held_; }
    const std::vector<Grain>& grains() const { return grains_; }
    bool tipped() const;

    void on_enable() override;
    void on_disable() override;
    void fixed_update(float dt) override;

private:
    void dig(SoilField& f);
    void pour(int64_t units);
    void start_mission_pour(float seconds);
    void fly(float dt);
    void top_up();
    void land(Grain& g, SoilField* f, int x, int z);
    void set_held(int64_t units);
    void note(SoilField& f, int64_t change, bool scoop);
    void flush(bool scoops);

    int64_t held_ = 0;
    int64_t capacity_units() const;
    std::vector<Grain> grains_;
    // What this scoop or pour has done to each field so far, told once it ends.
    struct Change {
        SoilField* field;
        int64_t units;
    };
    std::vector<Change> scoop_;
    std::vector<Change> pour_;
    int64_t dug_this_step_ = 0;
    SoilField* dug_from_ = nullptr;  // where it last dug: a top-up comes from there
    bool load_shown_ = false;
    bool owed_ = false;  // a load was shown: top up once the scoop is done
    bool pouring_shown_ = false;
    float drop_wait_ = -1;
    int64_t pour_left_ = 0;  // what the mission's pour still has to empty
    float pour_each_ = 0;    // units a second of it
    Vec3 last_center_{0, 0, 0};
    bool has_last_ = false;
    Ref<Rigidbody> carrier_;
    float carried_kg_ = 0;
    Vec3 heap_scale_{1, 1, 1};
    bool heap_scale_known_ = false;
};

}  // namespace platform
