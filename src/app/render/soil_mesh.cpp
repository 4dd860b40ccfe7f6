#include "app/render/soil_mesh.h"

#include <algorithm>
#include <cstddef>

#include "platform/soil/soil_field.h"

namespace app::render {

using platform::SoilGrid;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kUvPerMetre = 0.5f;
// The mesh shader's shade attribute; the other meshes leave it at its default of 0.
constexpr GLuint kShadeAttribute = 7;

Vec3 point(const SoilGrid& g, int x, int z) {
    const float lx =
        (static_cast<float>(x) - (static_cast<float>(g.nx()) - 1) * 0.5f) * SoilGrid::kCell;
    const float lz =
        (static_cast<float>(z) - (static_cast<float>(g.nz()) - 1) * 0.5f) * SoilGrid::kCell;
    return {lx, static_cast<float>(g.height(x, z)) * 0.001f, lz};
}

// The surface's normal at a grid point, from its neighbours' heights.
Vec3 normal(const SoilGrid& g, int x, int z) {
    auto h = [&](int i, int k) {
        i = std::clamp(i, 0, g.nx() - 1);
        k = std::clamp(k, 0, g.nz() - 1);
        return static_cast<float>(g.height(i, k)) * 0.001f;
    };
    const float dx = (h(x - 1, z) - h(x + 1, z)) / (2 * SoilGrid::kCell);
    const float dz = (h(x, z - 1) - h(x, z + 1)) / (2 * SoilGrid::kCell);
    return glm::normalize(Vec3{dx, 1, dz});
}

// Cut sand is darker, as if wetter inside the heap: the deeper below its first shape, the
// darker, up to a third; steep sides a little darker too.
SoilMeshes::SoilVertex vertex(const SoilGrid& g, int x, int z) {
    const Vec3 p = point(g, x, z);
    const Vec3 n = normal(g, x, z);
    const float cut =
        std::clamp(static_cast<float>(g.initial(x, z) - g.height(x, z)) / 250.0f, 0.0f, 1.0f);
    const float shade = std::min(0.34f, 0.3f * cut + 0.25f * (1 - n.y));
    return {{p, n, Vec2{p.x * kUvPerMetre, p.z * kUvPerMetre}}, shade};
}

}  // namespace

SoilMeshes::~SoilMeshes() { clear(); }

void SoilMeshes::clear() {
    for (Mesh& m : meshes_) {
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteVertexArrays(1, &m.vao);
    }
    meshes_.clear();
}

void SoilMeshes::fill_row(const platform::SoilField& f, int z, int x0, int x1) {
    const SoilGrid& g = f.grid();
    row_.clear();
    // Split as the physics heightfield splits its quads, so that what is drawn is what wheels
    // roll on.
    for (int x = x0; x < x1; ++x) {
        // A quad with no soil on it (all four corners on the floor) shows what lies under the
        // field: its triangles are left with no area, so that they cost no pixels.
        if (g.height(x, z) <= g.floor() && g.height(x + 1, z) <= g.floor() &&
            g.height(x, z + 1) <= g.floor() && g.height(x + 1, z + 1) <= g.floor()) {
            const SoilVertex a = vertex(g, x, z);
            for (int k = 0; k < 6; ++k) row_.push_back(a);
            continue;
        }
        const SoilVertex a = vertex(g, x, z), b = vertex(g, x, z + 1), c = vertex(g, x + 1, z),
                         d = vertex(g, x + 1, z + 1);
        row_.push_back(a);
        row_.push_back(b);
        row_.push_back(c);
        row_.push_back(c);
        row_.push_back(b);
        row_.push_back(d);
    }
    const GLintptr at = static_cast<GLintptr>((static_cast<size_t>(z) * (g.nx() - 1) + x0) * 6 *
                                              sizeof(SoilVertex));
    gl::BufferSubData(GL_ARRAY_BUFFER, at,
                      static_cast<GLsizeiptr>(row_.size() * sizeof(SoilVertex)), row_.data());
}

const SoilMeshes::Mesh& SoilMeshes::update(platform::SoilField& f) {
    SoilGrid& g = f.grid();
    auto it =
        std::find_if(meshes_.begin(), meshes_.end(), [&](const Mesh& m) { return m.field == &f; });
    bool fresh = false;
    if (it == meshes_.end() || it->nx != g.nx() || it->nz != g.nz()) {
        if (it == meshes_.end()) it = meshes_.insert(meshes_.end(), Mesh{});
        Mesh& m = *it;
        if (!m.vbo) {
            gl::GenVertexArrays(1, &m.vao);
            gl::GenBuffers(1, &m.vbo);
        }
        m.field = &f;
        m.nx = g.nx();
        m.nz = g.nz();
        m.count = static_cast<GLsizei>((g.nx() - 1) * (g.nz() - 1) * 6);
        gl::BindVertexArray(m.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.count * sizeof(SoilVertex)),
                       nullptr, GL_DYNAMIC_DRAW);
        const GLsizei stride = sizeof(SoilVertex);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(Vertex, position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        gl::EnableVertexAttribArray(kShadeAttribute);
        gl::VertexAttribPointer(kShadeAttribute, 1, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(SoilVertex, shade)));
        gl::BindVertexArray(0);
        row_.reserve(static_cast<size_t>(std::max<int>(160, g.nx())) * 6);
        fresh = true;
    }
    Mesh& m = *it;
    m.seen = true;
    SoilGrid::Rect r = g.take_draw_changes();
    if (fresh) r = {0, 0, g.nx(), g.nz()};
    if (r.empty()) return m;
    // A changed column moves its own quads and, through their normals, its neighbours'.
    const int x0 = std::max(0, r.x0 - 2), x1 = std::min(g.nx() - 1, r.x1 + 1);
    const int z0 = std::max(0, r.z0 - 2), z1 = std::min(g.nz() - 1, r.z1 + 1);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    for (int z = z0; z < z1; ++z) fill_row(f, z, x0, x1);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    return m;
}

void SoilMeshes::sweep() {
    for (Mesh& m : meshes_) {
        if (m.seen) {
            m.seen = false;
            continue;
        }
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteVertexArrays(1, &m.vao);
        m.vbo = m.vao = 0;
        m.field = nullptr;
    }
    std::erase_if(meshes_, [](const Mesh& m) { return !m.field; });
}

}  // namespace app::render
