/*
 * Builds the game's basic shapes as plain triangle lists, and a cloud texture that repeats without
 * a seam. Shapes are one unit across and centred on the origin, and every three vertices make one
 * triangle, with no index list, so shared corners are repeated. Triangles run counter-clockwise
 * seen from outside, which back-face culling and the computed normals both depend on. build_mesh
 * picks the shape for the view and build_shadow_mesh a coarser one where it is round. Nothing is
 * kept between calls: the result depends only on the arguments.
 */
#include "app/render/meshes.h"

#include <cmath>

namespace app::render {

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Round enough at a phone's resolution; every triangle costs set-up time on a software
// rasteriser, in the shadow map and in the view.
constexpr int kSegments = 20;  // around a cylinder or sphere
constexpr int kRings = 10;     // from pole to pole of a sphere
// A shadow shows only the outline, and a blurred one: coarser still.
constexpr int kShadowSegments = 12;
// With these counts a shadow sphere has 12 * 10 = 120 triangles, against 20 * 18 = 360 in the
// view.
constexpr int kShadowRings = 6;

// Keeps the order it is given, so the caller decides which side faces out.
void tri(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// A flat quad a-b-c-d, listed so that (b - a) x (c - a) is the outward normal.
void quad(std::vector<Vertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    // Only a, b and c set the normal, so d must lie in their plane. The three must not be in one
    // line, or normalize would divide by zero.
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    tri(out, {a, n, {0, 0}}, {b, n, {1, 0}}, {c, n, {1, 1}});
    tri(out, {a, n, {0, 0}}, {c, n, {1, 1}}, {d, n, {0, 1}});
}

// Follows the same winding rule as quad, but takes its texture coordinates from the caller because
// a triangle covers only part of the unit square.
void flat_tri(std::vector<Vertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    tri(out, {a, n, ua}, {b, n, ub}, {c, n, uc});
}

// Each face has its own corners and normal, so the edges stay sharp: 6 faces of 6 vertices make
// 36. On the first face b - a points along +y and c - a along +y and +z, and their cross product
// is +x.
std::vector<Vertex> box() {
    std::vector<Vertex> v;
    const float h = 0.5f;
    quad(v, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // +x
    quad(v, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});  // -x
    quad(v, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // +y
    quad(v, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // -y
    quad(v, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // +z
    quad(v, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // -z
    return v;
}

// One face at y = 0, looking up; with back faces culled it cannot be seen from below.
std::vector<Vertex> plane() {
    std::vector<Vertex> v;
    const float h = 0.5f;
    quad(v, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h});
    return v;
}

// A ramp that rises from the bottom edge at z = -0.5 to the top edge at z = +0.5. The slope's
// normal comes out as about (0, 0.71, -0.71), up and to the back.
std::vector<Vertex> wedge() {
    std::vector<Vertex> v;
    const float h = 0.5f;
    const Vec3 bl{-h, -h, -h}, br{h, -h, -h};         // back bottom edge
    const Vec3 fl{-h, -h, h}, fr{h, -h, h};           // front bottom edge
    const Vec3 tl{-h, h, h}, tr{h, h, h};             // front top edge
    quad(v, fl, bl, br, fr);                          // bottom
    quad(v, fr, tr, tl, fl);                          // front
    quad(v, bl, tl, tr, br);                          // slope
    flat_tri(v, br, tr, fr, {0, 0}, {1, 1}, {1, 0});  // right side
    flat_tri(v, bl, fl, tl, {0, 0}, {1, 0}, {1, 1});  // left side
    return v;
}

// Each segment adds two side triangles and one for each cap, 12 vertices in all. Side normals
// point straight out from the axis, so the facets shade as one curve, while the caps use corners
// of their own with vertical normals to keep the rim sharp.
std::vector<Vertex> cylinder(int segments) {
    std::vector<Vertex> v;
    const float r = 0.5f, h = 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / segments;
        // The same formula gives the next segment its a0, so neighbours meet at identical corners.
        // The last u1 is exactly 1 and does not fall back to 0.
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
        const Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        const float u0 = static_cast<float>(i) / segments;
        const float u1 = static_cast<float>(i + 1) / segments;
        const Vertex b0{n0 * r + Vec3{0, -h, 0}, n0, {u0, 0}};
        const Vertex b1{n1 * r + Vec3{0, -h, 0}, n1, {u1, 0}};
        const Vertex t0{n0 * r + Vec3{0, h, 0}, n0, {u0, 1}};
        const Vertex t1{n1 * r + Vec3{0, h, 0}, n1, {u1, 1}};
        // Going round from +x towards +z, outward faces need the top corner before the next
        // bottom one.
        tri(v, b0, t0, b1);
        tri(v, b1, t0, t1);
        const Vec3 up{0, 1, 0}, down{0, -1, 0};
        auto cap_uv = [](Vec3 p) { return Vec2{p.x + 0.5f, p.z + 0.5f}; };
        const Vertex ct{{0, h, 0}, up, {0.5f, 0.5f}}, cb{{0, -h, 0}, down, {0.5f, 0.5f}};
        // The caps list their rim corners in opposite orders, because one faces up and the other
        // down.
        tri(v, ct, {t1.position, up, cap_uv(t1.position)}, {t0.position, up, cap_uv(t0.position)});
        tri(v, cb, {b0.position, down, cap_uv(b0.position)},
            {b1.position, down, cap_uv(b1.position)});
    }
    return v;
}

// Rings run from the top pole down and segments from +x towards +z. On a sphere round the origin
// the normal is the unscaled position.
std::vector<Vertex> sphere(int segments, int rings) {
    std::vector<Vertex> v;
    const float r = 0.5f;
    auto at = [&](int ring, int seg) {
        const float theta = kPi * static_cast<float>(ring) / rings;  // 0 at the top pole
        const float phi = 2 * kPi * static_cast<float>(seg) / segments;
        const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                     std::sin(theta) * std::sin(phi)};
        return Vertex{
            n * r, n, {static_cast<float>(seg) / segments, 1 - static_cast<float>(ring) / rings}};
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int seg = 0; seg < segments; ++seg) {
            const Vertex a = at(ring, seg), b = at(ring, seg + 1);
            const Vertex c = at(ring + 1, seg), d = at(ring + 1, seg + 1);
            // At the top pole a and b are the same point, so this triangle would have no area; at
            // the bottom pole c and d meet and the other one is dropped.
            if (ring > 0) tri(v, a, b, c);
            if (ring < rings - 1) tri(v, b, d, c);
        }
    return v;
}

}  // namespace

// Cuts the plane into tiles * tiles squares of two triangles each: 4 tiles give a step of 0.25 and
// 96 vertices. One tile gives the same two triangles as plane(), and zero gives an empty list.
std::vector<Vertex> build_tiled_plane(int tiles) {
    std::vector<Vertex> v;
    const float step = 1.0f / static_cast<float>(tiles);
    for (int j = 0; j < tiles; ++j)
        for (int i = 0; i < tiles; ++i) {
            const float x0 = -0.5f + step * static_cast<float>(i), x1 = x0 + step;
            const float z0 = -0.5f + step * static_cast<float>(j), z1 = z0 + step;
            const Vec3 n{0, 1, 0};
            // The same corners, winding and texture coordinates as the one-quad plane.
            const Vertex a{{x0, 0, z0}, n, {z0 + 0.5f, x0 + 0.5f}};
            // u follows z and v follows x, running from 0 to 1 over the whole plane and not over
            // each tile.
            const Vertex b{{x0, 0, z1}, n, {z1 + 0.5f, x0 + 0.5f}};
            const Vertex c{{x1, 0, z1}, n, {z1 + 0.5f, x1 + 0.5f}};
            const Vertex d{{x1, 0, z0}, n, {z0 + 0.5f, x1 + 0.5f}};
            tri(v, a, b, c);
            tri(v, a, c, d);
        }
    return v;
}

// The corners still lie at radius 0.5, so the coarser outline never sticks out of the true shape;
// midway along a side, 12 segments fall about 0.017 inside it. Flat-sided shapes have no spare
// triangles to drop and are shared with the view.
std::vector<Vertex> build_shadow_mesh(platform::Mesh m) {
    if (m == platform::Mesh::Cylinder) return cylinder(kShadowSegments);
    if (m == platform::Mesh::Sphere) return sphere(kShadowSegments, kShadowRings);
    return build_mesh(m);
}

std::vector<Vertex> build_mesh(platform::Mesh m) {
    switch (m) {
        case platform::Mesh::Box:
            return box();
        case platform::Mesh::Cylinder:
            return cylinder(kSegments);
        case platform::Mesh::Sphere:
            return sphere(kSegments, kRings);
        case platform::Mesh::Plane:
            return plane();
        case platform::Mesh::Wedge:
            return wedge();
    }
    // Reached only by a value that is none of the named meshes.
    return box();
}

// Returns size * size bytes, row by row, the same on every call. size must be at least 4, the
// coarsest lattice, or no octave runs and total stays 0 as a divisor.
std::vector<uint8_t> cloud_cover(int size) {
    // Value noise on lattices that divide the texture evenly, so that each octave wraps round.
    auto lattice = [](int x, int y, int octave) {
        // Unsigned arithmetic, so the products wrap round instead of overflowing. Mixing in the
        // octave keeps the layers from repeating each other at equal coordinates.
        uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^
                     static_cast<uint32_t>(y) * 0xd8163841u ^
                     static_cast<uint32_t>(octave) * 0xcb1ab31fu;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // The low 16 bits become a height from 0 to 1, both ends included.
        return static_cast<float>(h & 0xffffu) / 65535.0f;
    };
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float v = 0, weight = 0.55f, total = 0;
            // Each octave is twice as fine and half as strong. A small texture stops early: at
            // size 8 only the lattices of 4 and 8 cells are used.
            for (int octave = 0, cells = 4; octave < 4 && cells <= size; ++octave, cells *= 2) {
                const float fx =
                    static_cast<float>(x) * static_cast<float>(cells) / static_cast<float>(size);
                const float fy =
                    static_cast<float>(y) * static_cast<float>(cells) / static_cast<float>(size);
                const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
                // The last cell blends back into the first: at size 64 with 4 cells, x = 56 gives
                // fx = 3.5, between points 3 and 0.
                const int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
                // Smoothed between the lattice points.
                float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
                // The curve is level at both ends, so no crease shows along the lattice lines;
                // 0.25 becomes about 0.16 and 0.5 stays.
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                const float a = lattice(x0, y0, octave), b = lattice(x1, y0, octave),
                            c = lattice(x0, y1, octave), d = lattice(x1, y1, octave);
                // Blends along x on the upper and lower rows, then between the rows along y.
                v += weight * ((a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty);
                total += weight;
                weight *= 0.5f;
            }
            // Four octaves weigh 1.03125 together and fewer weigh less, so dividing by the sum
            // keeps the result within a byte.
            out[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(std::lround(255.0f * v / total));
        }
    return out;
}

}  // namespace app::render
