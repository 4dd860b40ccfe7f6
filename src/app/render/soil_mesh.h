#pragma once
// The soil fields' meshes: a grid of triangles per field with a normal at every vertex, made
// once when the field is first drawn and kept on the GPU. Each frame only the rectangle that
// changed is written again, a row at a time with glBufferSubData, from scratch space made with
// the mesh: a steady frame allocates nothing.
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
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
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
    void fill_row(const platform::SoilField& f, int z, int x0, int x1);
    std::vector<Mesh> meshes_;
    std::vector<SoilVertex> row_;  // one row of quads, the largest a field has
};

}  // namespace app::render
