#pragma once
// A field of soil over a rectangle of the level: a grid of columns (SoilGrid) centred on its
// object, 10 cm apart, that relaxes to its angle of repose each fixed step. A field on the
// ground is solid: a static heightfield that reads the grid in place, so machines drive on
// what has been dug and poured. A field that moves with a body (a truck's bed, a hopper) holds
// and shows soil but does not collide; its body's boxes stay its collision.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/soil/soil_grid.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;
struct SoilBody;

class SoilField : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<SoilField>& t);
    SoilField();
    ~SoilField() override;

    // Scene fields: the grid's size in cells, its flat surface, how deep it may be dug and how
    // high it may be heaped (metres above the object), the angle of repose, and a heap at the
    // start: its centre on the field (x, z) with its peak height (y) and its radius (and a
    // second one where two heaps lie side by side).
    int cells_x = 40;
    int cells_z = 40;
    float surface = 0;
    float floor = 0;
    float ceiling = 3;
    float repose = 34;
    Vec3 heap{0, 0, 0};
    float heap_radius = 0;
    Vec3 heap2{0, 0, 0};  // a second heap, beside the first
    float heap2_radius = 0;
    float heap_litres = 0;  // made exactly this much, when given
    // A layer of soil over the ground (a surface above the floor) falls to the floor over this
    // many metres at the field's border, so that wheels roll onto it instead of meeting a step.
    float edge = 0;
    MaterialRef material;  // how it is drawn
    bool diggable = true;  // a truck's bed or a hopper only takes what is poured in
    // A field whose soil this one takes over when it is shown while that one is hidden: a
    // truck that takes a parked one's place takes its load.
    ObjectRef takes_from;

    // Every field shown in the scene, in the order they came.
    static const std::vector<SoilField*>& all();

    SoilGrid& grid() { return grid_; }
    const SoilGrid& grid() const { return grid_; }
    // Whether it collides (no body above it).
    bool solid() const { return solid_; }

    // The cell under a world point (false outside the field).
    bool cell_at(Vec3 world, int& x, int& z) const;
    // The centre of a cell on its soil's surface, in the world.
    Vec3 cell_top(int x, int z) const;
    // A world point in the field's own frame, and back.
    Vec3 to_local(Vec3 world) const;
    Vec3 to_world(Vec3 local) const;
    // The soil's litres above its floor.
    double litres() const { return static_cast<double>(grid_.volume()) * SoilGrid::kLitresPerUnit; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void fixed_update(float dt) override;

    // Built the first time it is shown; made again only if the scene changes its size.
    void build();

private:
    void attach_body();
    void detach_body();

    SoilGrid grid_;
    bool built_ = false;
    bool solid_ = true;
    std::unique_ptr<SoilBody> body_;
};

// Litres written with two decimals, as the trace gives them.
std::string soil_litres(int64_t units);

}  // namespace platform
