#include "platform/soil/soil_grid.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "platform/core/hash.h"

namespace platform {

void SoilGrid::Rect::add(int x, int z) {
    if (empty()) {
        *this = {x, z, x + 1, z + 1};
        return;
    }
    x0 = std::min(x0, x);
    z0 = std::min(z0, z);
    x1 = std::max(x1, x + 1);
    z1 = std::max(z1, z + 1);
}

void SoilGrid::Rect::add(const Rect& r) {
    if (r.empty()) return;
    if (empty()) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0);
    z0 = std::min(z0, r.z0);
    x1 = std::max(x1, r.x1);
    z1 = std::max(z1, r.z1);
}

SoilGrid::Rect SoilGrid::Rect::grown(int by, int nx, int nz) const {
    if (empty()) return {};
    return {std::max(0, x0 - by), std::max(0, z0 - by), std::min(nx, x1 + by),
            std::min(nz, z1 + by)};
}

SoilGrid::SoilGrid(int nx, int nz, int base, int floor, int ceiling, float repose_degrees)
    : nx_(std::max(nx, 1)),
      nz_(std::max(nz, 1)),
      floor_(std::clamp(floor, -32000, 32000)),
      ceiling_(std::clamp(ceiling, floor_, 32000)) {
    // The steepest step that stands, rounded down so that a pile at rest is never steeper
    // than its angle.
    const double slope =
        std::tan(glm::radians(static_cast<double>(std::clamp(repose_degrees, 1.0f, 80.0f))));
    max_step_ = std::max(1, static_cast<int>(slope * kCell * 1000.0));
    h_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(nz_),
              static_cast<int16_t>(std::clamp(base, floor_, ceiling_)));
    active_ = {0, 0, nx_, nz_};
    physics_ = active_;
    draw_ = active_;
}

int64_t SoilGrid::volume() const {
    int64_t v = 0;
    for (int16_t h : h_) v += h - floor_;
    return v;
}

void SoilGrid::touched(int x, int z) {
    changed_.add(x, z);
    physics_.add(x, z);
    draw_.add(x, z);
}

int SoilGrid::add(int x, int z, int mm) {
    if (!inside(x, z) || mm <= 0) return 0;
    int16_t& h = h_[index(x, z)];
    const int put = std::min(mm, ceiling_ - h);
    if (put <= 0) return 0;
    h = static_cast<int16_t>(h + put);
    touched(x, z);
    active_.add(Rect{x, z, x + 1, z + 1}.grown(1, nx_, nz_));
    return put;
}

int SoilGrid::take(int x, int z, int mm) {
    if (!inside(x, z) || mm <= 0) return 0;
    int16_t& h = h_[index(x, z)];
    const int got = std::min(mm, h - floor_);
    if (got <= 0) return 0;
    h = static_cast<int16_t>(h - got);
    touched(x, z);
    active_.add(Rect{x, z, x + 1, z + 1}.grown(1, nx_, nz_));
    return got;
}

void SoilGrid::set(int x, int z, int mm) {
    if (!inside(x, z)) return;
    h_[index(x, z)] = static_cast<int16_t>(std::clamp(mm, floor_, ceiling_));
    touched(x, z);
    active_.add(Rect{x, z, x + 1, z + 1}.grown(1, nx_, nz_));
}

bool SoilGrid::relax() {
    ++steps_;
    Rect r = active_;
    active_ = {};
    changed_ = {};
    if (r.empty()) return false;
    static constexpr int kDx[4] = {1, 0, -1, 0};
    static constexpr int kDz[4] = {0, 1, 0, -1};
    for (int pass = 0; pass < kPasses; ++pass) {
        bool moved = false;
        Rect slid;  // what moved in this pass
        // Each pass sweeps the other way, and each cell looks at its neighbours in an order
        // of its own, so that no direction is favoured.
        const bool back = ((steps_ + static_cast<uint32_t>(pass)) & 1u) != 0;
        const uint32_t salt = hash32(steps_ * 4u + static_cast<uint32_t>(pass));
        for (int zi = r.z0; zi < r.z1; ++zi) {
            const int z = back ? r.z1 - 1 - (zi - r.z0) : zi;
            for (int xi = r.x0; xi < r.x1; ++xi) {
                const int x = back ? r.x1 - 1 - (xi - r.x0) : xi;
                const int at = index(x, z);
                int16_t& hc = h_[at];
                // Most cells stand at rest against all four neighbours: they are passed by
                // before any order is drawn for them. A neighbour is too low when it lies
                // below this column less the steepest step.
                const int low = hc - max_step_;
                const bool steep = (x + 1 < nx_ && h_[at + 1] < low) ||
                                   (z + 1 < nz_ && h_[at + nx_] < low) ||
                                   (x > 0 && h_[at - 1] < low) || (z > 0 && h_[at - nx_] < low);
                if (!steep) continue;
                const uint32_t first =
                    hash32(salt ^ static_cast<uint32_t>(index(x, z)) * 0x9e3779b9U) & 3u;
                for (uint32_t k = 0; k < 4; ++k) {
                    const uint32_t d = (first + k) & 3u;
                    const int nx = x + kDx[d], nz = z + kDz[d];
                    if (!inside(nx, nz)) continue;
                    int16_t& hn = h_[index(nx, nz)];
                    const int excess = hc - hn - max_step_;
                    if (excess <= 0) continue;
                    // Half the excess each, rounded so that a step of one too many still goes.
                    const int move = std::min((excess + 1) / 2, ceiling_ - hn);
                    if (move <= 0) continue;
                    hc = static_cast<int16_t>(hc - move);
                    hn = static_cast<int16_t>(hn + move);
                    touched(x, z);
                    touched(nx, nz);
                    slid.add(x, z);
                    slid.add(nx, nz);
                    moved = true;
                }
            }
        }
        if (!moved) break;
        // Only what slid this pass, and its neighbours, can be too steep in the next: the rest
        // was found at rest and nothing beside it has changed.
        r = slid.grown(1, nx_, nz_);
    }
    active_ = changed_.grown(1, nx_, nz_);
    return !changed_.empty();
}

void SoilGrid::settle(int steps) {
    for (int i = 0; i < steps && !settled(); ++i) relax();
}

SoilGrid::Rect SoilGrid::take_physics_changes() {
    Rect r = physics_;
    physics_ = {};
    return r;
}

SoilGrid::Rect SoilGrid::take_draw_changes() {
    Rect r = draw_;
    draw_ = {};
    return r;
}

}  // namespace platform
