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

// The quads of a chunk (quads x0..x1-1 by z0..z1-1), written to `out` as triangles; how many
// indices. Its points are taken `step` apart (the chunk's last row and column always). A run
// of quads that lie in one plane with the same normals and shade all along (the points beside
// the run alike too) is one quad: a ramp at a field's edge or a trench's side is a few long
// quads, each drawn just as its cells would be. `down` runs them down the columns instead of
// along the rows. A quad with no soil on it (all four corners on the floor) is left out.
int chunk_runs(const SoilGrid& g, int x0, int z0, int x1, int z1, int step, bool down,
               uint32_t* out) {
    // u along the run, v across it.
    const int nu = down ? g.nz() : g.nx(), nv = down ? g.nx() : g.nz();
    auto height = [&](int u, int v) {
        u = std::clamp(u, 0, nu - 1);
        v = std::clamp(v, 0, nv - 1);
        return down ? g.height(v, u) : g.height(u, v);
    };
    auto initial = [&](int u, int v) { return down ? g.initial(v, u) : g.initial(u, v); };
    auto index = [&](int u, int v) {
        return static_cast<uint32_t>(down ? u * g.nx() + v : v * g.nx() + u);
    };
    const int u0 = down ? z0 : x0, u1 = down ? z1 : x1, v0 = down ? x0 : z0, v1 = down ? x1 : z1;
    int n = 0;
    // Split as the physics heightfield splits its quads, so that what is drawn is what wheels
    // roll on (in a plane, any split is).
    auto quad = [&](int ua, int ub, int va, int vb) {
        const uint32_t a = index(ua, va), b = index(ua, vb), c = index(ub, va), d = index(ub, vb);
        if (down) {
            for (uint32_t i : {a, c, b, b, c, d}) out[n++] = i;
        } else {
            for (uint32_t i : {a, b, c, c, b, d}) out[n++] = i;
        }
    };
    const int floor = g.floor();
    for (int v = v0; v < v1; v = std::min(v + step, v1)) {
        const int w = std::min(v + step, v1);  // the row of points across the quads
        // What a point's two vertices in this row of quads and their normals are made of.
        auto alike = [&](int a, int b) {
            for (int r : {v - 1, v, v + 1, w - 1, w, w + 1})
                if (height(a, r) != height(b, r)) return false;
            return initial(a, v) == initial(b, v) && initial(a, w) == initial(b, w);
        };
        // A point whose normals are those of the run it is in.
        auto inner = [&](int u) {
            return alike(u, std::max(0, u - 1)) && alike(u, std::min(nu - 1, u + 1));
        };
        for (int u = u0; u < u1;) {
            const int e = std::min(u + step, u1);
            if (height(u, v) <= floor && height(e, v) <= floor && height(u, w) <= floor &&
                height(e, w) <= floor) {
                u = e;
                continue;
            }
            int end = e;
            if (inner(u) && alike(e, u) && inner(e))
                while (end < u1) {
                    const int next = std::min(end + step, u1);
                    if (!alike(next, u) || !inner(next)) break;
                    end = next;
                }
            quad(u, end, v, w);
            u = end;
        }
    }
    return n;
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

void SoilMeshes::fill_row(const platform::SoilField& f, int z, int x0, int x1) {
    const SoilGrid& g = f.grid();
    row_.clear();
    for (int x = x0; x < x1; ++x) row_.push_back(vertex(g, x, z));
    const GLintptr at =
        static_cast<GLintptr>((static_cast<size_t>(z) * g.nx() + x0) * sizeof(SoilVertex));
    gl::BufferSubData(GL_ARRAY_BUFFER, at,
                      static_cast<GLsizeiptr>(row_.size() * sizeof(SoilVertex)), row_.data());
}

void SoilMeshes::make_chunk(Mesh& m, int cx, int cz) {
    const SoilGrid& g = m.field->grid();
    const int qx0 = cx * kChunk, qx1 = std::min(qx0 + kChunk, g.nx() - 1);
    const int qz0 = cz * kChunk, qz1 = std::min(qz0 + kChunk, g.nz() - 1);
    const size_t chunk = static_cast<size_t>(cz) * m.chunks_x + cx;
    uint32_t* out = m.chunk_indices.data() + chunk * kChunk * kChunk * 6;
    int n = 0;
    auto at = [&](int x, int z) { return static_cast<uint32_t>(z * g.nx() + x); };
    // Split as the physics heightfield splits its quads, so that what is drawn is what wheels
    // roll on.
    auto quad = [&](int x0, int z0, int x1, int z1) {
        const uint32_t a = at(x0, z0), b = at(x0, z1), c = at(x1, z0), d = at(x1, z1);
        for (uint32_t i : {a, b, c, c, b, d}) out[n++] = i;
    };
    bool empty = true, flat = true;
    const int h = g.height(qx0, qz0), h0 = g.initial(qx0, qz0);
    for (int z = qz0; z <= qz1; ++z)
        for (int x = qx0; x <= qx1; ++x) {
            empty = empty && g.height(x, z) <= g.floor();
            flat = flat && g.initial(x, z) == h0;
        }
    if (empty) {
        // Shows what lies under the field.
        m.chunk_counts[chunk] = 0;
        return;
    }
    // Flat with the points around it as well: every normal in it points up, and one quad
    // over it looks just as its cells would.
    for (int z = std::max(0, qz0 - 1); flat && z <= std::min(g.nz() - 1, qz1 + 1); ++z)
        for (int x = std::max(0, qx0 - 1); flat && x <= std::min(g.nx() - 1, qx1 + 1); ++x)
            flat = g.height(x, z) == h;
    if (flat) {
        quad(qx0, qz0, qx1, qz1);
    } else {
        // Along the rows or down the columns, whichever takes fewer triangles; far off, a
        // quad every two cells each way, on the grid's own points, draws the same surface.
        const int step = m.coarse ? 2 : 1;
        n = chunk_runs(g, qx0, qz0, qx1, qz1, step, false, out);
        const int down = chunk_runs(g, qx0, qz0, qx1, qz1, step, true, scratch_.data());
        if (down < n) {
            std::copy(scratch_.data(), scratch_.data() + down, out);
            n = down;
        }
    }
    m.chunk_counts[chunk] = n;
}

const SoilMeshes::Mesh& SoilMeshes::update(platform::SoilField& f, float distance) {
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
        m.chunks_x = (g.nx() - 1 + kChunk - 1) / kChunk;
        m.chunks_z = (g.nz() - 1 + kChunk - 1) / kChunk;
        const size_t chunks = static_cast<size_t>(m.chunks_x) * m.chunks_z;
        m.chunk_indices.assign(chunks * kChunk * kChunk * 6, 0);
        m.chunk_counts.assign(chunks, 0);
        m.packed.assign(static_cast<size_t>(g.nx() - 1) * (g.nz() - 1) * 6, 0);
        gl::BindVertexArray(m.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(
            GL_ARRAY_BUFFER,
            static_cast<GLsizeiptr>(static_cast<size_t>(g.nx()) * g.nz() * sizeof(SoilVertex)),
            nullptr, GL_DYNAMIC_DRAW);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(m.packed.size() * sizeof(uint32_t)), nullptr,
                       GL_DYNAMIC_DRAW);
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
        row_.reserve(static_cast<size_t>(std::max<int>(160, g.nx())));
        scratch_.resize(static_cast<size_t>(kChunk) * kChunk * 6);
        fresh = true;
    }
    Mesh& m = *it;
    m.seen = true;
    SoilGrid::Rect r = g.take_draw_changes();
    if (fresh) r = {0, 0, g.nx(), g.nz()};
    // Far off, a cell is a few pixels: every other point each way draws the same surface
    // for a quarter of the triangles. Two distances apart, so that a camera at one of them
    // does not make the mesh again every frame.
    const bool coarse = m.coarse ? distance > kNear : distance > kFar;
    bool all_chunks = false;
    if (coarse != m.coarse) {
        m.coarse = coarse;
        all_chunks = true;
    }
    if (r.empty() && !all_chunks) return m;
    // A changed point moves its own vertex and, through their normals, its neighbours'.
    const int x0 = std::max(0, r.x0 - 1), x1 = std::min(g.nx(), r.x1 + 1);
    const int z0 = std::max(0, r.z0 - 1), z1 = std::min(g.nz(), r.z1 + 1);
    if (!r.empty()) {
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        for (int z = z0; z < z1; ++z) fill_row(f, z, x0, x1);
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // The chunks whose points, or the points around them, changed.
    int cx0 = std::max(0, x0 - 1) / kChunk, cx1 = std::min(m.chunks_x - 1, x1 / kChunk);
    int cz0 = std::max(0, z0 - 1) / kChunk, cz1 = std::min(m.chunks_z - 1, z1 / kChunk);
    if (all_chunks) {
        cx0 = cz0 = 0;
        cx1 = m.chunks_x - 1;
        cz1 = m.chunks_z - 1;
    }
    for (int cz = cz0; cz <= cz1; ++cz)
        for (int cx = cx0; cx <= cx1; ++cx) make_chunk(m, cx, cz);
    size_t n = 0;
    for (size_t c = 0; c < m.chunk_counts.size(); ++c) {
        const uint32_t* from = m.chunk_indices.data() + c * kChunk * kChunk * 6;
        std::copy(from, from + m.chunk_counts[c], m.packed.data() + n);
        n += static_cast<size_t>(m.chunk_counts[c]);
    }
    m.count = static_cast<GLsizei>(n);
    // The triangle list belongs to the mesh's vertex array: bound with it, so that no other
    // array's is changed.
    gl::BindVertexArray(m.vao);
    gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(uint32_t)),
                      m.packed.data());
    gl::BindVertexArray(0);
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
