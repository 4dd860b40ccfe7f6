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
        gl::DeleteBuffers(1, &m.ibo);
        gl::DeleteVertexArrays(1, &m.vao);
    }
    meshes_.clear();
}

void SoilMeshes::fill_points(const platform::SoilField& f, int z, int x0, int x1) {
    const SoilGrid& g = f.grid();
    row_.clear();
    for (int x = x0; x < x1; ++x) row_.push_back(vertex(g, x, z));
    const GLintptr at =
        static_cast<GLintptr>((static_cast<size_t>(z) * g.nx() + x0) * sizeof(SoilVertex));
    gl::BufferSubData(GL_ARRAY_BUFFER, at,
                      static_cast<GLsizeiptr>(row_.size() * sizeof(SoilVertex)), row_.data());
}

void SoilMeshes::fill_cells(const platform::SoilField& f, int z, int x0, int x1) {
    const SoilGrid& g = f.grid();
    const auto nx = static_cast<GLuint>(g.nx());
    cells_.clear();
    // Split as the physics heightfield splits its quads, so that what is drawn is what wheels
    // roll on.
    for (int x = x0; x < x1; ++x) {
        const GLuint a = static_cast<GLuint>(z) * nx + static_cast<GLuint>(x), b = a + nx,
                     c = a + 1, d = b + 1;
        // A cell with no soil on it (all four corners on the floor) shows what lies under the
        // field: its triangles are left with no area, so that they cost no pixels.
        if (g.height(x, z) <= g.floor() && g.height(x + 1, z) <= g.floor() &&
            g.height(x, z + 1) <= g.floor() && g.height(x + 1, z + 1) <= g.floor()) {
            cells_.insert(cells_.end(), 6, a);
            continue;
        }
        cells_.insert(cells_.end(), {a, b, c, c, b, d});
    }
    const GLintptr at =
        static_cast<GLintptr>((static_cast<size_t>(z) * (g.nx() - 1) + x0) * 6 * sizeof(GLuint));
    gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, at,
                      static_cast<GLsizeiptr>(cells_.size() * sizeof(GLuint)), cells_.data());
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
            gl::GenBuffers(1, &m.ibo);
        }
        m.field = &f;
        m.nx = g.nx();
        m.nz = g.nz();
        m.count = static_cast<GLsizei>((g.nx() - 1) * (g.nz() - 1) * 6);
        gl::BindVertexArray(m.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(
            GL_ARRAY_BUFFER,
            static_cast<GLsizeiptr>(static_cast<size_t>(g.nx()) * g.nz() * sizeof(SoilVertex)),
            nullptr, GL_DYNAMIC_DRAW);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(static_cast<size_t>(m.count) * sizeof(GLuint)),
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
        const size_t longest = static_cast<size_t>(std::max<int>(160, g.nx()));
        row_.reserve(longest);
        cells_.reserve(longest * 6);
        fresh = true;
    }
    Mesh& m = *it;
    m.seen = true;
    SoilGrid::Rect r = g.take_draw_changes();
    if (fresh) r = {0, 0, g.nx(), g.nz()};
    if (r.empty()) return m;
    // A changed column moves its own point and, through their normals, its neighbours'; and
    // whether the cells round those points hold soil.
    const int px0 = std::max(0, r.x0 - 1), px1 = std::min(g.nx(), r.x1 + 1);
    const int pz0 = std::max(0, r.z0 - 1), pz1 = std::min(g.nz(), r.z1 + 1);
    const int cx0 = std::max(0, px0 - 1), cx1 = std::min(g.nx() - 1, px1);
    const int cz0 = std::max(0, pz0 - 1), cz1 = std::min(g.nz() - 1, pz1);
    // The cells' buffer is bound through the field's own vertex array, whose state it is.
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    for (int z = pz0; z < pz1; ++z) fill_points(f, z, px0, px1);
    for (int z = cz0; z < cz1; ++z) fill_cells(f, z, cx0, cx1);
    gl::BindVertexArray(0);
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
        gl::DeleteBuffers(1, &m.ibo);
        gl::DeleteVertexArrays(1, &m.vao);
        m.vbo = m.ibo = m.vao = 0;
        m.field = nullptr;
    }
    std::erase_if(meshes_, [](const Mesh& m) { return !m.field; });
}

}  // namespace app::render
