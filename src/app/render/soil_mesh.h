#pragma once
// The soil fields' meshes: one vertex at every point of a field's grid with its normal, made
// once when the field is first drawn and kept on the GPU, and triangles that index them.
//
// The grid is drawn in square chunks. A chunk that lies flat (every point at one height, with
// the points around it too, so that its normals all point up) is two triangles over its whole
// area; a chunk with no soil on it (all on the floor) is not drawn at all, and neither is a
// single quad with none; in any other chunk, a run of quads in one plane is one quad (a ramp,
// a trench's side), and the rest a triangle pair a quad. A wide yard of sand with a heap and a
// few cuts in it is then a few thousand triangles, not fifty thousand.
//
// Each frame only the rectangle that changed is written again: its vertices a row at a time
// with glBufferSubData, the chunks it meets made again and the triangle list put together
// anew, from scratch space made with the mesh: a steady frame allocates nothing.
#include <cstdint>
#include <vector>

#include "app/render/gl.h"
#include "app/render/meshes.h"

namespace platform {
class SoilField;
}

namespace app::render {

class SoilMeshes {
public:
    // A chunk's side, in quads.
    static constexpr int kChunk = 16;
    // How far off (metres, from the eye to the nearest of the field) a field is drawn at
    // every other point, and how near again it is drawn at every point.
    static constexpr float kFar = 8;
    static constexpr float kNear = 6.5f;

    // The renderer's vertex, and how much darker the sand is there.
    struct SoilVertex {
        Vertex v;
        float shade;
    };
    struct Mesh {
        const platform::SoilField* field = nullptr;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;  // indices
        int nx = 0, nz = 0;
        int chunks_x = 0, chunks_z = 0;
        bool seen = false;    // this frame
        bool coarse = false;  // drawn at every other point
        // Each chunk's triangles, at most a full chunk's worth each, and how many it has.
        std::vector<uint32_t> chunk_indices;
        std::vector<int> chunk_counts;
        std::vector<uint32_t> packed;  // all chunks' triangles, as uploaded
    };
    SoilMeshes() = default;
    ~SoilMeshes();
    SoilMeshes(const SoilMeshes&) = delete;
    SoilMeshes& operator=(const SoilMeshes&) = delete;

    // The mesh of a field, brought up to date with its grid, drawn for an eye `distance`
    // metres from the nearest of it.
    const Mesh& update(platform::SoilField& f, float distance = 0);
    // Drops the meshes of fields not updated since the last call.
    void sweep();
    void clear();

private:
    void fill_row(const platform::SoilField& f, int z, int x0, int x1);
    void make_chunk(Mesh& m, int cx, int cz);
    std::vector<Mesh> meshes_;
    std::vector<SoilVertex> row_;    // one row of vertices, the longest a field has
    std::vector<uint32_t> scratch_;  // a chunk's triangles made the other way
};

}  // namespace app::render
