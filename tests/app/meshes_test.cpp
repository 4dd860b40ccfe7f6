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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = build_mesh(c.mesh);
        ASSERT_FALSE(v.empty());
        ASSERT_EQ(v.size() % 3, 0u);
        Vec3 lo(1e9f), hi(-1e9f);
        for (size_t i = 0; i < v.size(); i += 3) {
            const Vec3 a = v[i].position, b = v[i + 1].position, d = v[i + 2].position;
            const Vec3 face = glm::cross(b - a, d - a);
            const Vec3 centre = (a + b + d) / 3.0f;
            ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << i / 3;
            EXPECT_GT(glm::dot(face, centre - c.inside), 0) << "triangle " << i / 3 << " faces in";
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

TEST(AppMeshes, WedgeRisesTowardsItsFront) {
    // Every top vertex (y = +0.5) is on the front edge, so a vehicle drives up it forwards.
    for (const auto& v : build_mesh(Mesh::Wedge)) {
        if (v.position.y > 0.49f) {
            EXPECT_NEAR(v.position.z, 0.5f, 1e-5f);
        }
    }
}

}  // namespace
