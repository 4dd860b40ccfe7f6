#pragma once
// The soil fields' meshes: a vertex at every point of a field's grid, with its normal, and two
// triangles a cell that share them by index, made once when the field is first drawn and kept
// on the GPU. A software rasteriser shades each vertex of an indexed draw once, where a list of
// triangles has it shaded for each of the six corners it is. Each frame only the rectangle
// that changed is written again, a row at a time with glBufferSubData, from scratch space made
// with the mesh: a steady frame allocates nothing.
#include <vector>

#include "app/render/gl.h"
#include "app/render/meshes.h"

namespace platform {
class SoilField;
}

namespace app::render {

class SoilMeshes {
public:
    // The renderer's vertex, and how much darker the sand is there.
    struct SoilVertex {
        Vertex v;
        float shade;
    };
    struct Mesh {
        const platform::SoilField* field = nullptr;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;  // indices, 32-bit
        int nx = 0, nz = 0;
        bool seen = false;  // this frame
    };
    SoilMeshes() = default;
    ~SoilMeshes();
    SoilMeshes(const SoilMeshes&) = delete;
    SoilMeshes& operator=(const SoilMeshes&) = delete;

    // The mesh of a field, brought up to date with its grid.
    const Mesh& update(platform::SoilField& f);
    // Drops the meshes of fields not updated since the last call.
    void sweep();
    void clear();

private:
    // The grid's points of row z from x0 to x1, and the triangles of its cells from x0 to x1.
    void fill_points(const platform::SoilField& f, int z, int x0, int x1);
    void fill_cells(const platform::SoilField& f, int z, int x0, int x1);
    std::vector<Mesh> meshes_;
    // One row of points or cells, the longest a field has.
    std::vector<SoilVertex> row_;
    std::vector<GLuint> cells_;
};

}  // namespace app::render
