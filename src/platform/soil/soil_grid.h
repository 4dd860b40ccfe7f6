#pragma once
// A grid of soil columns, heights in whole millimetres, so that every dig, pour and slide is
// exact and comes out the same on every machine (the browser build too).
//
// Volume is counted in units of one millimetre on one cell: with 10 cm cells that is 0.01
// litres. Every operation moves whole units from one place to another, so the total of all
// fields, buckets and grains never changes.
//
// Relaxation: a pair of neighbours (four neighbours a cell) whose difference is steeper than
// the angle of repose shares the excess. Each fixed step makes a fixed number of passes over
// the active rectangle only: the cells that changed in the step before and their neighbours.
// Where an order must be mixed, it comes from our own integer hash, never from the standard
// library's distributions (those differ between libraries).
#include <cstdint>
#include <vector>

namespace platform {

class SoilGrid {
public:
    // The side of a cell, in metres; one unit of volume is one millimetre on one cell.
    static constexpr float kCell = 0.1f;
    static constexpr float kLitresPerUnit = kCell * kCell;  // 1 mm on 10 cm x 10 cm
    static constexpr int kPasses = 4;

    // A rectangle of cells, x0 <= x < x1, z0 <= z < z1.
    struct Rect {
        int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
        bool empty() const { return x0 >= x1 || z0 >= z1; }
        void add(int x, int z);
        void add(const Rect& r);
        Rect grown(int by, int nx, int nz) const;
    };

    SoilGrid() = default;
    // nx x nz columns at `base` millimetres; no column goes below `floor` or above `ceiling`.
    SoilGrid(int nx, int nz, int base, int floor, int ceiling, float repose_degrees);

    int nx() const { return nx_; }
    int nz() const { return nz_; }
    int floor() const { return floor_; }
    int ceiling() const { return ceiling_; }
    // The largest height difference (mm) two neighbours keep at rest.
    int max_step() const { return max_step_; }
    bool inside(int x, int z) const { return x >= 0 && z >= 0 && x < nx_ && z < nz_; }
    int height(int x, int z) const { return h_[index(x, z)]; }
    // Row-major, z rows of x: what the physics heightfield reads in place.
    const int16_t* data() const { return h_.data(); }
    // Every column's soil above the floor, in units.
    int64_t volume() const;

    // Adds up to `mm` to a column, no higher than the ceiling; returns what went in.
    int add(int x, int z, int mm);
    // Takes up to `mm` from a column, no lower than the floor; returns what came out.
    int take(int x, int z, int mm);
    // Sets a column without counting (only while the field is being made).
    void set(int x, int z, int mm);

    // Keeps the heights as they stand as the field's first shape, which the mesh compares with
    // to show where it was cut.
    void keep_initial() { h0_ = h_; }
    int initial(int x, int z) const { return h0_.empty() ? h_[index(x, z)] : h0_[index(x, z)]; }

    // One fixed step of relaxation over the active rectangle; whether anything moved.
    bool relax();
    bool settled() const { return active_.empty(); }
    // Relaxes until nothing moves (the shape a level starts with), at most `steps` steps.
    void settle(int steps = 100000);

    // The cells changed since the last call, for the physics heightfield and the mesh; each
    // reader has its own.
    Rect take_physics_changes();
    Rect take_draw_changes();
    // How many fixed steps of relaxation have run.
    uint32_t steps() const { return steps_; }

private:
    int index(int x, int z) const { return z * nx_ + x; }
    void touched(int x, int z);

    int nx_ = 0, nz_ = 0;
    int floor_ = 0, ceiling_ = 0, max_step_ = 0;
    std::vector<int16_t> h_;
    std::vector<int16_t> h0_;  // the first shape
    Rect active_;              // cells to look at in the next step
    Rect physics_;             // changed since the physics last looked
    Rect draw_;                // changed since the mesh last looked
    Rect changed_;             // changed in the step being run
    uint32_t steps_ = 0;
};

}  // namespace platform
