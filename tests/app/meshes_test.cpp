// The primitive meshes: the renderer culls back faces, so a triangle wound the wrong way would
// leave a hole in a vehicle; and content is sized on the meshes being one unit across.
#include "app/render/meshes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using app::render::build_mesh;
using platform::Mesh;
using platform::Vec3;

struct Case {
    Mesh mesh;
    const char* name;
    Vec3 inside;  // a point inside the solid
    Vec3 min, max;
};

TEST(AppMeshes, FacesPointOutwardAndFillTheUnitBox) {
    const Case cases[] = {
        {Mesh::Box, "box", {0, 0, 0}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Mesh::Cylinder, "cylinder", {0, 0, 0}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Mesh::Sphere, "sphere", {0, 0, 0}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        // The ramp's solid lies below the slope y = z.
        {Mesh::Wedge, "wedge", {0, -0.25f, 0.25f}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Mesh::Plane, "plane", {0, -1, 0}, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
    };
    // The coarser meshes of the shadow map hold to the same rules.
    for (auto* build : {&build_mesh, &app::render::build_shadow_mesh})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(build == &build_mesh ? "view" : "shadow map");
            const auto v = build(c.mesh);
            ASSERT_FALSE(v.empty());
            ASSERT_EQ(v.size() % 3, 0u);
            Vec3 lo(1e9f), hi(-1e9f);
            for (size_t i = 0; i < v.size(); i += 3) {
                const Vec3 a = v[i].position, b = v[i + 1].position, d = v[i + 2].position;
                const Vec3 face = glm::cross(b - a, d - a);
                const Vec3 centre = (a + b + d) / 3.0f;
                ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << i / 3;
                EXPECT_GT(glm::dot(face, centre - c.inside), 0)
                    << "triangle " << i / 3 << " faces in";
                for (int k = 0; k < 3; ++k) {
                    // Smooth or flat, a vertex normal leans the way its face does.
                    EXPECT_GT(glm::dot(v[i + k].normal, face), 0) << "triangle " << i / 3;
                    EXPECT_NEAR(glm::length(v[i + k].normal), 1, 1e-4f);
                    lo = glm::min(lo, v[i + k].position);
                    hi = glm::max(hi, v[i + k].position);
                }
            }
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(lo[k], c.min[k], 1e-4f) << "axis " << k;
                EXPECT_NEAR(hi[k], c.max[k], 1e-4f) << "axis " << k;
            }
        }
}

TEST(AppMeshes, ATiledPlaneIsThePlaneCutIntoTilesInOrder) {
    constexpr int n = 4;
    const auto tiled = app::render::build_tiled_plane(n);
    ASSERT_EQ(tiled.size(), static_cast<size_t>(6 * n * n));
    // The one-quad plane's texture coordinates, as a function of the position.
    const auto plane = build_mesh(Mesh::Plane);
    const Vec3 du = plane[1].position - plane[0].position,
               dv = plane[5].position - plane[0].position;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "tile " << i << " " << j);
            const float x0 = -0.5f + static_cast<float>(i) / n,
                        z0 = -0.5f + static_cast<float>(j) / n;
            for (int k = 0; k < 6; ++k) {
                const auto& v = tiled[static_cast<size_t>(6 * (j * n + i) + k)];
                EXPECT_GE(v.position.x, x0 - 1e-5f);
                EXPECT_LE(v.position.x, x0 + 1.0f / n + 1e-5f);
                EXPECT_GE(v.position.z, z0 - 1e-5f);
                EXPECT_LE(v.position.z, z0 + 1.0f / n + 1e-5f);
                const Vec3 p = v.position - plane[0].position;
                EXPECT_NEAR(v.uv.x, glm::dot(p, du) / glm::dot(du, du), 1e-5f);
                EXPECT_NEAR(v.uv.y, glm::dot(p, dv) / glm::dot(dv, dv), 1e-5f);
            }
            for (int t = 0; t < 2; ++t) {
                const auto* f = &tiled[static_cast<size_t>(6 * (j * n + i) + 3 * t)];
                const Vec3 face =
                    glm::cross(f[1].position - f[0].position, f[2].position - f[0].position);
                EXPECT_GT(face.y, 0) << "faces up, as the plane does";
            }
        }
}

TEST(AppMeshes, WedgeRisesTowardsItsFront) {
    // Every top vertex (y = +0.5) is on the front edge, so a vehicle drives up it forwards.
    for (const auto& v : build_mesh(Mesh::Wedge)) {
        if (v.position.y > 0.49f) {
            EXPECT_NEAR(v.position.z, 0.5f, 1e-5f);
        }
    }
}

}  // namespace
