#pragma once
// The primitive meshes, built on the CPU once and uploaded by the renderer. Every mesh is
// unit-sized and centred on its origin, with triangles wound so that the cross product of
// their first two edges points out of the solid:
//   box       1 x 1 x 1
//   cylinder  diameter 1 (x, z), height 1 along y
//   sphere    diameter 1
//   plane     1 x 1 in x and z, facing up (+y); seen from both sides
//   wedge     a ramp in the box's space: full bottom, a full upright face at the front
//             (z = +0.5), sloping from the back bottom edge up to the front top edge
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"

namespace app::render {

struct Vertex {
    platform::Vec3 position;
    platform::Vec3 normal;
    platform::Vec2 uv;
};

// A triangle list: every three vertices make one triangle.
std::vector<Vertex> build_mesh(platform::Mesh m);
// The same shape with fewer facets where it is round, for drawing into the shadow map.
std::vector<Vertex> build_shadow_mesh(platform::Mesh m);

// The plane as a grid of tiles x tiles quads, a row of tiles at a time from -z, each row from
// -x: tile (i, j) is the six vertices from 6 * (j * tiles + i). A large surface drawn a part at
// a time leaves out what the camera cannot see, and gives each part only the work it needs.
std::vector<Vertex> build_tiled_plane(int tiles);

// The sky's clouds: size x size coverage values (0 clear, 255 thick), rows from the first, that
// tile seamlessly. Soft blobs of a few sizes over each other, the same every run.
std::vector<uint8_t> cloud_cover(int size);

}  // namespace app::render
