/*
 * Builds the GL programs, meshes and textures, and paints everything that lies over the 3D view.
 * draw does nothing until init has succeeded. Each frame it sends the scene to a smaller target or
 * straight to the caller's framebuffer; overlay_pass then stretches a small view over the screen
 * and paints the UI, driving controls, ads and readout in that order. That painting goes through
 * quad, and label turns text into a textured quad. Textures are uploaded on first use and dropped
 * once their owner is gone.
 */
#include "app/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <span>
#include <vector>

#include "app/driving_controls.h"
#include "app/render/meshes.h"
#include "app/render/mipmaps.h"
#include "app/render/overlay_layout.h"
#include "app/render/shaders.h"
#include "platform/core/scene.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"

namespace app::render {

using platform::Color;
using platform::Rect;
using platform::Vec2;
using platform::Vec3;

namespace {

// The sky's cloud texture, texels a side.
constexpr int kCloudSize = 128;

// Returns 0 on failure, with the driver's log in error and the shader already deleted. On success
// the caller owns the shader.
GLuint compile(GLenum kind, const char* src, const char* defines, std::string& error) {
    GLuint s = gl::CreateShader(kind);
    // GL joins the three strings in this order. GLSL wants the version line before anything else,
    // and the defines have to precede the source that tests them.
    const char* parts[] = {gl::kShaderVersion, defines, src};
    gl::ShaderSource(s, 3, parts, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed, so the text is terminated even if the driver writes no log. A longer log is cut
        // to fit.
        char log[1024] = {};
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

// Each shader's source follows the defines, each a line of its own.
GLuint link(const char* vs, const char* fs, std::string& error, const char* defines = "") {
    // Whatever was made before a failing step is deleted before returning, so a caller that gets 0
    // has nothing to release.
    GLuint v = compile(GL_VERTEX_SHADER, vs, defines, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, defines, error);
    if (!f) {
        gl::DeleteShader(v);
        return 0;
    }
    GLuint p = gl::CreateProgram();
    gl::AttachShader(p, v);
    gl::AttachShader(p, f);
    gl::LinkProgram(p);
    // Deleting an attached shader only marks it: GL keeps it until the program goes, so from here
    // on the program is the one name to look after.
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        gl::DeleteProgram(p);
        return 0;
    }
    return p;
}

Color rgb(int r, int g, int b, int a = 255) { return Color::rgba8(r, g, b, a); }

// A rectangle of w x h from (x, y), in pixels.
Rect box(float x, float y, float w, float h) { return {{x, y}, {x + w, y + h}}; }

}  // namespace

// --- Framebuffer ----------------------------------------------------------------------------

Framebuffer::~Framebuffer() {
    // A zero name means create never got as far as making that object.
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (color_) gl::DeleteRenderbuffers(1, &color_);
    if (depth_) gl::DeleteRenderbuffers(1, &depth_);
}

// Leaves the new framebuffer bound, whether it succeeds or fails, so a caller that wants another
// target must bind it again.
bool Framebuffer::create(int width, int height, std::string& error, bool stencil) {
    width_ = width;
    height_ = height;
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::GenRenderbuffers(1, &color_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, color_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    gl::GenRenderbuffers(1, &depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
    // With a stencil, depth and stencil share one buffer. The storage format and the attachment
    // point below must switch together, or the framebuffer is incomplete.
    gl::RenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24,
                            width, height);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER,
                                stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, depth_);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return false;
    }
    return true;
}

void Framebuffer::bind() const { gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_); }

// Reads the picture back with the top row first, the order encode_png expects. This framebuffer
// stays bound afterwards.
std::vector<uint8_t> Framebuffer::read_rgba() const {
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> bottom_up(row * static_cast<size_t>(height_));
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<uint8_t> out(bottom_up.size());
    // GL returns the bottom row first, so the rows are copied in reverse: at a height of 720,
    // output row 0 comes from row 719.
    for (int y = 0; y < height_; ++y)
        std::copy_n(bottom_up.data() + static_cast<size_t>(height_ - 1 - y) * row, row,
                    out.data() + static_cast<size_t>(y) * row);
    // The alpha left in the buffer is a by-product of drawing. Saved as it is, it could make parts
    // of the picture see-through, so every pixel is made opaque.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

// --- Renderer -------------------------------------------------------------------------------

Renderer::~Renderer() {
    if (!ready_) return;
    // The GL context that made these objects must still be current here, so the renderer has to be
    // destroyed before its context.
    clear_batches();
    for (auto* set : {meshes_, shadow_meshes_})
        for (int i = 0; i < 5; ++i) {
            gl::DeleteBuffers(1, &set[i].vbo);
            gl::DeleteVertexArrays(1, &set[i].vao);
        }
    // Models are uploaded with an index buffer, so each of their meshes has one more name to
    // delete than the unit meshes above.
    for (auto& [k, m] : models_)
        for (const GpuMesh* g : {&m.mesh, &m.shadow}) {
            gl::DeleteBuffers(1, &g->vbo);
            gl::DeleteBuffers(1, &g->ibo);
            gl::DeleteVertexArrays(1, &g->vao);
        }
    for (auto& [k, t] : textures_) gl::DeleteTextures(1, &t.id);
    gl::DeleteTextures(1, &white_);
    for (const ShadowTarget& t : shadow_targets_) {
        if (t.tex) gl::DeleteTextures(1, &t.tex);
        if (t.fbo) gl::DeleteFramebuffers(1, &t.fbo);
    }
    // The three names are generated together in begin_scaled_view, so testing one of them covers
    // all.
    if (scaled_.fbo) {
        gl::DeleteFramebuffers(1, &scaled_.fbo);
        gl::DeleteTextures(1, &scaled_.color);
        gl::DeleteRenderbuffers(1, &scaled_.depth);
    }
    gl::DeleteProgram(present_program_);
    gl::DeleteBuffers(1, &quad_vbo_);
    gl::DeleteBuffers(1, &instance_vbo_);
    gl::DeleteBuffers(1, &far_vbo_);
    gl::DeleteVertexArrays(1, &quad_vao_);
    gl::DeleteVertexArrays(1, &far_vao_);
    gl::DeleteBuffers(1, &particle_vbo_);
    gl::DeleteVertexArrays(1, &particle_vao_);
    gl::DeleteTextures(1, &clouds_);
    gl::DeleteProgram(particle_program_);
    for (const GpuMesh* m : {&tiled_plane_, &overlay_}) {
        gl::DeleteBuffers(1, &m->vbo);
        gl::DeleteVertexArrays(1, &m->vao);
    }
    for (const MeshProgram& p : mesh_) gl::DeleteProgram(p.id);
    for (GLuint p : {depth_program_, sky_program_, ui_program_}) gl::DeleteProgram(p);
}

// Generates new names without looking at the old ones, so m must not own any yet. An empty v is
// allowed: it gives a vertex array with its layout set and a count of 0, ready to be filled later.
void Renderer::upload(GpuMesh& m, const std::vector<Vertex>& v) {
    gl::GenVertexArrays(1, &m.vao);
    gl::BindVertexArray(m.vao);
    gl::GenBuffers(1, &m.vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                   GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Vertex);
    // Attributes 0, 1 and 2 are position, normal and uv. The vertex array records the layout
    // together with the buffer bound at this moment, so the buffer must be bound before the
    // pointers are set.
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    m.count = static_cast<GLsizei>(v.size());
    gl::BindVertexArray(0);
}

// Shares equal vertices through an index buffer. Index i stands for v[i], so a run's first and
// count mean the same in the index buffer as they did in v. For example, a flat quad's six
// vertices with two repeated corners become four vertices and six indices. An entry of v outside
// the runs keeps index 0.
void Renderer::upload_indexed(GpuMesh& m, const std::vector<Vertex>& v,
                              const std::vector<std::pair<GLint, GLsizei>>& runs) {
    std::vector<Vertex> distinct;
    std::vector<GLuint> indices(v.size());
    std::unordered_map<std::string_view, GLuint> seen;
    for (const auto& [first, count] : runs) {
        // Starting afresh for each run means no two runs share a vertex, so each run's vertices
        // lie together in one stretch of the buffer.
        seen.clear();
        for (GLint i = first; i < first + count; ++i) {
            const Vertex& x = v[static_cast<size_t>(i)];
            // The same bytes are the same vertex: a vertex on a crease has a normal for each
            // face and stays one for each.
            const std::string_view key(reinterpret_cast<const char*>(&x), sizeof x);
            // The key is a view of bytes inside v, not a copy, which works because v does not
            // change while the map is in use. The index offered is the place a new vertex would
            // take; for a repeat, at keeps the earlier one.
            auto [at, fresh] = seen.try_emplace(key, static_cast<GLuint>(distinct.size()));
            if (fresh) distinct.push_back(x);
            indices[static_cast<size_t>(i)] = at->second;
        }
    }
    upload(m, distinct);
    // The element buffer binding belongs to the vertex array, so the array must be bound again
    // before the index buffer is. Otherwise draws from it would find no indices.
    gl::BindVertexArray(m.vao);
    gl::GenBuffers(1, &m.ibo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                   GL_STATIC_DRAW);
    // Replaces the distinct vertex count that upload stored: an indexed draw counts indices.
    m.count = static_cast<GLsizei>(indices.size());
    gl::BindVertexArray(0);
}

// Needs a current GL context. A shader that fails to build ends it at once with the reason in
// error, while missing text does not.
bool Renderer::init(std::string& error) {
    namespace sh = shaders;
    for (int v = 0; v < kMeshVariants; ++v) {
        std::string defines;
        // The bits of v choose the features: variant 0 has none of them, and variant 5 (4 + 1) is
        // SHADOWED and GLOSSY without TEXTURED.
        if (v & 1) defines += "#define SHADOWED 1\n";
        if (v & 2) defines += "#define TEXTURED 1\n";
        if (v & 4) defines += "#define GLOSSY 1\n";
        MeshProgram& p = mesh_[v];
        if (!(p.id = link(sh::kMeshVertex, sh::kMeshFragment, error, defines.c_str())))
            return false;
        auto loc = [&](const char* n) { return gl::GetUniformLocation(p.id, n); };
        // Filled by position, so this list and the struct's members must keep the same order. A
        // uniform that a variant does not use gets location -1, which GL ignores when it is set,
        // so drawing code can set them all alike.
        p.u = {loc("u_view_proj"),     loc("u_model"),
               loc("u_normal_matrix"), loc("u_light_view_proj"),
               loc("u_world_uv"),      loc("u_color"),
               loc("u_tex"),           loc("u_shadow"),
               loc("u_shadow_texel"),  loc("u_shadow_view"),
               loc("u_light_dir"),     loc("u_light_color"),
               loc("u_sky_ambient"),   loc("u_ground_ambient"),
               loc("u_eye"),           loc("u_fog_color"),
               loc("u_fog_density"),   loc("u_gloss")};
        // The samplers' units never change.
        gl::UseProgram(p.id);
        // glUniform acts on the program in use, hence the glUseProgram before it. Unit 0 holds the
        // surface texture, unit 1 the shadow map and unit 2 the sky's clouds.
        gl::Uniform1i(p.u.tex, 0);
        gl::Uniform1i(p.u.shadow, 1);
    }
    if (!(depth_program_ = link(sh::kDepthVertex, sh::kDepthFragment, error))) return false;
    if (!(sky_program_ = link(sh::kSkyVertex, sh::kSkyFragment, error))) return false;
    if (!(ui_program_ = link(sh::kUiVertex, sh::kUiFragment, error))) return false;
    if (!(present_program_ = link(sh::kPresentVertex, sh::kPresentFragment, error))) return false;
    gl::UseProgram(present_program_);
    gl::Uniform1i(gl::GetUniformLocation(present_program_, "u_tex"), 0);
    du_ = {gl::GetUniformLocation(depth_program_, "u_light_view_proj")};
    auto sloc = [&](const char* n) { return gl::GetUniformLocation(sky_program_, n); };
    su_ = {sloc("u_inverse_view_proj"), sloc("u_eye"), sloc("u_horizon"), sloc("u_zenith"),
           sloc("u_clouds")};
    gl::UseProgram(sky_program_);
    gl::Uniform1i(su_.clouds, 2);
    if (!(particle_program_ = link(sh::kParticleVertex, sh::kParticleFragment, error)))
        return false;
    auto ploc = [&](const char* n) { return gl::GetUniformLocation(particle_program_, n); };
    pu_ = {ploc("u_view_proj"), ploc("u_right"), ploc("u_up")};
    auto uloc = [&](const char* n) { return gl::GetUniformLocation(ui_program_, n); };
    uu_ = {uloc("u_screen"), uloc("u_rect"),   uloc("u_uv"),      uloc("u_angle"), uloc("u_color"),
           uloc("u_tex"),    uloc("u_shape"),  uloc("u_inner"),   uloc("u_half"),  uloc("u_radius"),
           uloc("u_rim"),    uloc("u_rim_px"), uloc("u_textured")};

    const platform::Mesh kinds[] = {platform::Mesh::Box, platform::Mesh::Cylinder,
                                    platform::Mesh::Sphere, platform::Mesh::Plane,
                                    platform::Mesh::Wedge};
    for (platform::Mesh k : kinds) {
        // The enum's value is the index into all four arrays, so the kinds must number 0 to 4. The
        // vertices are kept on the CPU beside their uploaded copies.
        const int i = static_cast<int>(k);
        unit_vertices_[i] = build_mesh(k);
        upload(meshes_[i], unit_vertices_[i]);
        unit_shadow_vertices_[i] = build_shadow_mesh(k);
        upload(shadow_meshes_[i], unit_shadow_vertices_[i]);
    }
    // The coarse meshes take their casters' places from the instance buffer, a column of the
    // matrix per attribute; where each run of instances starts is set before its call.
    gl::GenBuffers(1, &instance_vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (const GpuMesh& m : shadow_meshes_) {
        gl::BindVertexArray(m.vao);
        // A 4x4 matrix takes four attribute slots in a row. A divisor of 1 moves each slot on once
        // per instance instead of once per vertex, so all of a caster's vertices get the same
        // matrix.
        for (GLuint c = 0; c < 4; ++c) {
            gl::EnableVertexAttribArray(kModelAttribute + c);
            gl::VertexAttribDivisor(kModelAttribute + c, 1);
        }
    }
    gl::BindVertexArray(0);
    upload(tiled_plane_, build_tiled_plane(kPlaneTiles));
    upload(overlay_, overlay_vertices_);  // filled each frame
    gl::GenVertexArrays(1, &far_vao_);
    gl::BindVertexArray(far_vao_);
    gl::GenBuffers(1, &far_vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, far_vbo_);
    gl::EnableVertexAttribArray(0);
    // A stride of 0 means tightly packed: three floats a vertex, nothing between them.
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl::BindVertexArray(0);

    // The unit square in strip order: the first three corners make one triangle and the last three
    // the other. The UI and the stretched view both draw these four vertices, and quad places them
    // through u_rect.
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    gl::GenVertexArrays(1, &quad_vao_);
    gl::BindVertexArray(quad_vao_);
    gl::GenBuffers(1, &quad_vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl::BindVertexArray(0);

    // Six vertices a particle, two triangles each. The GL buffer below is sized from this
    // capacity, so a full set of particles fits without either of them growing.
    particle_vertices_.reserve(static_cast<size_t>(platform::Particles::kCapacity) * 6);
    gl::GenVertexArrays(1, &particle_vao_);
    gl::BindVertexArray(particle_vao_);
    gl::GenBuffers(1, &particle_vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    gl::BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(particle_vertices_.capacity() * sizeof(ParticleVertex)),
                   nullptr, GL_STREAM_DRAW);
    {
        const GLsizei stride = sizeof(ParticleVertex);
        // Component count and offset for attributes 0 to 3, in the order the particle shader's
        // locations must follow: centre, corner, colour, size.
        const std::pair<GLint, size_t> attributes[] = {{3, offsetof(ParticleVertex, center)},
                                                       {2, offsetof(ParticleVertex, corner)},
                                                       {4, offsetof(ParticleVertex, color)},
                                                       {1, offsetof(ParticleVertex, size)}};
        for (GLuint a = 0; a < 4; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribPointer(a, attributes[a].first, GL_FLOAT, GL_FALSE, stride,
                                    reinterpret_cast<const void*>(attributes[a].second));
        }
    }
    gl::BindVertexArray(0);

    {
        const std::vector<uint8_t> cover = cloud_cover(kCloudSize);
        gl::GenTextures(1, &clouds_);
        gl::BindTexture(GL_TEXTURE_2D, clouds_);
        // The rows are tightly packed single bytes. At GL's default alignment of 4, a side that is
        // not a multiple of 4 would be read with gaps: 130 texels would be taken as 132 bytes.
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, kCloudSize, kCloudSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                       cover.data());
        // There is only one level, and GL's default minifying filter wants mipmaps, without which
        // the texture would count as incomplete.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    // One white texel stands in wherever there is no usable texture. quad recognises its name and
    // draws the plain colour without sampling.
    const uint8_t white[4] = {255, 255, 255, 255};
    gl::GenTextures(1, &white_);
    gl::BindTexture(GL_TEXTURE_2D, white_);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::string text_error;
    // Text is optional: without it label returns early and everything else still draws, so a
    // failure here is reported but does not fail init.
    text_ok_ = text_.init(text_error);
    if (!text_ok_) std::fprintf(stderr, "sitework: no UI text: %s\n", text_error.c_str());
    ready_ = true;
    return true;
}

// Returns the GL texture for t, uploading it on first use. A missing texture, or one with fewer
// pixels than its size calls for, gets the white texel, which also keeps GL from reading past the
// end of the pixels. A hit does not look at the pixels again, so a change made to them after the
// first upload does not show.
GLuint Renderer::texture_for(const std::shared_ptr<platform::Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0 ||
        t->pixels().size() < static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
        return white_;
    auto it = textures_.find(t.get());
    // The same address may belong to a new texture once the old one is gone.
    if (it != textures_.end() && it->second.owner.lock() == t) return it->second.id;
    // Still here means the address matched but the owner did not, so the old GL texture is deleted
    // before its entry is replaced.
    if (it != textures_.end()) {
        gl::DeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    // The entry holds its owner weakly, so the cache does not keep a texture alive that the game
    // has let go.
    TextureEntry e{t, 0};
    gl::GenTextures(1, &e.id);
    gl::BindTexture(GL_TEXTURE_2D, e.id);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->pixels().data());
    // The levels below are made here and uploaded, not rendered by GL (see mipmaps.h).
    std::vector<uint8_t> levels[2];
    std::span<const uint8_t> above = t->pixels();
    // Runs until both sides are 1, because a mipmapping filter needs the whole chain: an 8x2 image
    // gets levels of 4x1, 2x1 and 1x1.
    for (int level = 1, w = t->width, h = t->height; w > 1 || h > 1; ++level) {
        // The two buffers take turns. Level 1 is written to levels[1] from the image, level 2 to
        // levels[0] from levels[1], so the level being read is never the one being written.
        std::vector<uint8_t>& below = levels[level % 2];
        next_mip_level(above, w, h, below);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        gl::TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       below.data());
        above = below;
    }
    // Smooth up close and no shimmer far away: nearest filtering turns a pattern seen at an
    // angle into a field of jagged blotches.
    // Bilinear within the nearer mip level: blending two levels as well nearly doubles the
    // cost of every textured pixel on a software rasteriser, for a difference hard to see.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textures_[t.get()] = e;
    return e.id;
}

// Run at the start of each frame, so the GL copy of a released texture lasts no longer than the
// next draw.
void Renderer::forget_dead_textures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            gl::DeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws one frame into whatever framebuffer is bound. controls may be null and overlay empty; each
// then draws nothing. Both the scene and the overlays need the blend function and texture unit
// chosen here.
void Renderer::draw(platform::Engine& e, int width, int height, const DrivingControls* controls,
                    std::string_view overlay) {
    if (!ready_ || width <= 0 || height <= 0) return;
    stats_ = {};
    // Rounded up, so that turning the floor into whole pixels cannot take it below what the touch
    // sizes ask for. label reads it for every text in this frame.
    least_text_ = static_cast<int>(std::ceil(e.ui().touch_sizes().text_px));
    forget_dead_textures();
    // Alpha has factors of its own so that an opaque target stays opaque: half-transparent paint
    // over alpha 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::ActiveTexture(GL_TEXTURE0);
    GLint target = 0;
    // The caller may be drawing into a framebuffer of its own, such as one for a screenshot, so
    // the binding is remembered rather than taken to be 0.
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    int view_w = width, view_h = height;
    scaled_now_ = begin_scaled_view(width, height, view_w, view_h);
    if (!scaled_now_) gl::Viewport(0, 0, width, height);
    draw_scene(e, view_w, view_h);
    // The overlays are drawn at the full size even when the scene is not, so text and buttons stay
    // sharp at a low view scale.
    if (scaled_now_) {
        gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        gl::Viewport(0, 0, width, height);
    }
    overlay_pass(e, width, height, controls, overlay);
}

// Returns true with the smaller target bound and its size in view_w and view_h, or false with the
// full size in them. At a scale of 0.75 a 1280x720 screen gets a 960x540 view.
bool Renderer::begin_scaled_view(int width, int height, int& view_w, int& view_h) {
    const float s = std::clamp(settings_.view_scale, RenderSettings::kLeastViewScale, 1.0f);
    view_w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * s)));
    view_h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * s)));
    // Rounding can bring a scale just under 1 back to the full size, and a second target of the
    // same size would only cost an extra copy.
    if (view_w >= width && view_h >= height) {
        view_w = width;
        view_h = height;
        return false;
    }
    ViewTarget& t = scaled_;
    // Storage is made again only when the size changes. The names are generated once and kept, so
    // resizing the window does not pile up objects.
    if (t.width != view_w || t.height != view_h) {
        if (!t.fbo) {
            gl::GenFramebuffers(1, &t.fbo);
            gl::GenTextures(1, &t.color);
            gl::GenRenderbuffers(1, &t.depth);
        }
        gl::BindTexture(GL_TEXTURE_2D, t.color);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, view_w, view_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
        // Stretched smoothly over the screen.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, view_w, view_h);
        gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                    t.depth);
        t.width = view_w;
        t.height = view_h;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A driver that cannot draw into it gets the full view: slower, never wrong.
        view_w = width;
        view_h = height;
        return false;
    }
    gl::Viewport(0, 0, view_w, view_h);
    stats_.view_scale = s;
    return true;
}

// Counts on overlay_pass having bound the unit square and turned depth testing and culling off. It
// leaves its own program in use, so the UI program must be chosen after it.
void Renderer::present_scaled_view() {
    // Every pixel of the screen is covered, so nothing under it needs blending with it. (A
    // stretching copy, glBlitFramebuffer, takes Mesa's software rasteriser four times as long,
    // and cannot go to a multisampled window.)
    gl::Disable(GL_BLEND);
    gl::UseProgram(present_program_);
    gl::BindTexture(GL_TEXTURE_2D, scaled_.color);
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl::Enable(GL_BLEND);
}

// Without a depth test the order of the calls decides what covers what: an advertisement hides the
// UI and the controls, and the frame-time readout stays visible above it.
void Renderer::overlay_pass(platform::Engine& e, int width, int height,
                            const DrivingControls* controls, std::string_view overlay) {
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::BindVertexArray(quad_vao_);
    if (scaled_now_) present_scaled_view();
    gl::Enable(GL_BLEND);
    gl::UseProgram(ui_program_);
    gl::Uniform2f(uu_.screen, static_cast<float>(width), static_cast<float>(height));
    gl::Uniform1i(uu_.tex, 0);
    if (e.has_scene()) draw_ui(e);
    if (controls) draw_controls(*controls);
    draw_ads(e, width, height);
    if (!overlay.empty()) {
        const float s = static_cast<float>(height) / 720.0f;
        const Rect r = frame_counter_rect(static_cast<float>(width), static_cast<float>(height));
        quad({r, rgb(0, 0, 0, 150), 0, false, 0, 0, 0, 6 * s});
        label(overlay, r, 20 * s, rgb(255, 255, 255), Align::Center, false);
    }
    gl::BindVertexArray(0);
    // Comes after the last label, since every text of the frame is fetched from the cache through
    // label.
    text_.end_frame();
}

// Draws one rectangle with the UI program, which overlay_pass must have in use together with the
// unit square. Every uniform that varies between quads is set on each call, so nothing carries
// over from the quad before.
void Renderer::quad(const Quad& q) {
    gl::Uniform4f(uu_.rect, q.rect.min.x, q.rect.min.y, q.rect.max.x, q.rect.max.y);
    // Screen y runs upwards while pictures and text are stored top row first, so v is swapped to
    // stand them upright.
    if (q.flip_v)
        gl::Uniform4f(uu_.uv, 0, 1, 1, 0);
    else
        gl::Uniform4f(uu_.uv, 0, 0, 1, 1);
    gl::Uniform1f(uu_.angle, q.angle);
    gl::Uniform4f(uu_.color, q.color.r, q.color.g, q.color.b, q.color.a);
    gl::Uniform1i(uu_.shape, q.shape);
    gl::Uniform1f(uu_.inner, q.inner);
    const Vec2 half = q.rect.size() * 0.5f;
    gl::Uniform2f(uu_.half, half.x, half.y);
    // Held to half the shorter side, which is how a huge radius makes a circle: a 40x40 coin with
    // radius 1e6 is drawn with 20.
    gl::Uniform1f(uu_.radius, std::min({q.radius, half.x, half.y}));
    gl::Uniform4f(uu_.rim, q.rim.r, q.rim.g, q.rim.b, q.rim.a);
    gl::Uniform1f(uu_.rim_px, q.rim_px);
    const bool textured = q.texture && q.texture != white_;
    gl::Uniform1i(uu_.textured, textured ? 1 : 0);
    if (textured) gl::BindTexture(GL_TEXTURE_2D, q.texture);
    // On a software rasteriser blending is paid per pixel: a plain opaque rectangle needs none.
    const bool opaque = !textured && q.color.a >= 1 && q.radius <= 0 && q.shape == 0 &&
                        q.rim_px <= 0 && q.angle == 0;
    if (opaque) gl::Disable(GL_BLEND);
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Blending goes straight back on, because the quads that follow expect it and overlay_pass
    // turns it on only once.
    if (opaque) gl::Enable(GL_BLEND);
}

// Draws text in r, centred vertically and aligned across it. With fit it looks for a size that
// suits the box; without, it wraps at the size asked for. Text still too tall at the smallest
// allowed size is drawn anyway and spills equally above and below.
void Renderer::label(std::string_view text, const Rect& r, float px, Color c, Align align,
                     bool bold, bool fit) {
    if (!text_ok_ || c.a <= 0) return;
    const int wrap = std::max(1, static_cast<int>(std::lround(r.size().x)));
    // Never under the floor a touch screen sets, shrunk to fit or not.
    const int least = std::max(8, least_text_);
    const int full = std::max(least, static_cast<int>(std::lround(px)));
    // Text is never cut. A label first shrinks a little to stay on one line, then wraps inside
    // its box, then shrinks until the lines fit its height. Every size tried is cached like any
    // other, so a steady label costs a few look-ups a frame.
    const TextCache::Entry* t = nullptr;
    int size = full;
    if (fit) {
        // Tries one line at falling sizes down to three quarters of the full one: from 40 it tries
        // 40, 36 and 32, then gives up, as 28 is under 30. Below that, wrapping reads better than
        // shrinking.
        for (; size >= std::max(least, full * 3 / 4); size = size * 9 / 10) {
            // A wrap width of 0 asks for a single line. The limits are a little loose: a 100x20
            // box takes text up to 101x23.
            t = text_.get(text, size, 0, align, bold);
            if (!t || (static_cast<float>(t->width) <= r.size().x + 1 &&
                       static_cast<float>(t->height) <= r.size().y * 1.15f))
                break;
            // Clearing t marks this size as not fitting, so running out of sizes leads into the
            // wrapping below.
            t = nullptr;
            if (size * 9 / 10 == size) break;
        }
    }
    if (!t) {
        size = full;
        t = text_.get(text, size, wrap, align, bold);
        while (fit && t && size > least && static_cast<float>(t->height) > r.size().y * 1.15f &&
               r.size().y > 0) {
            // Each step takes off about an eighth, rounded down: 40, 35, 30, 26. The text is
            // wrapped anew each time, as smaller letters can need fewer lines. The maximum makes
            // the last step land on the floor exactly, which ends the loop.
            size = std::max(least, static_cast<int>(static_cast<float>(size) * 0.88f));
            t = text_.get(text, size, wrap, align, bold);
        }
    }
    if (!t) return;
    // Zero means no text yet this frame, since draw clears the statistics at its start.
    if (stats_.smallest_text == 0 || size < stats_.smallest_text) stats_.smallest_text = size;
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    float x = r.min.x;
    if (align == Align::Center) x = r.center().x - w * 0.5f;
    if (align == Align::Right) x = r.max.x - w;
    const float y = r.center().y - h * 0.5f;
    // Whole pixels keep the glyphs sharp.
    const Rect at = box(std::round(x), std::round(y), w, h);
    quad({at, c, t->texture, true});
}

namespace {

// The game's one UI theme: every screen's panels, buttons and counters take their look from
// here by name, so the three modes, the menu and the garages cannot drift apart.
struct Look {
    Color fill;
    Color edge;        // a rim inside the edge; transparent for none
    float radius = 0;  // canvas units; a circle when at least half the short side
};

// Fills l and returns true for a known name. For any other it leaves l alone and returns false,
// and draw_ui falls back to the image's own colour and texture.
bool look_of(std::string_view style, Look& l) {
    if (style == "panel")
        l = {rgb(28, 35, 51), rgb(58, 72, 100), 18};
    else if (style == "hud")
        l = {rgb(28, 35, 51, 225), rgb(58, 72, 100, 225), 16};
    else if (style == "primary")
        l = {rgb(245, 184, 25), rgb(255, 214, 90), 14};
    else if (style == "secondary")
        l = {rgb(59, 74, 102), rgb(86, 104, 138), 14};
    else if (style == "go")
        l = {rgb(46, 160, 90), rgb(90, 200, 130), 14};
    else if (style == "back")
        l = {rgb(150, 58, 50), rgb(190, 90, 80), 14};
    else if (style == "tool")
        l = {rgb(245, 184, 25, 235), rgb(255, 214, 90, 235), 14};
    else if (style == "coin")
        l = {rgb(250, 200, 40), rgb(200, 140, 10), 1e6f};
    else if (style == "lock")  // covers what cannot be chosen yet, its button still showing through
        l = {rgb(14, 18, 28, 215), rgb(250, 196, 40, 200), 14};
    else if (style == "shade")
        l = {rgb(8, 10, 16, 170), rgb(0, 0, 0, 0), 0};
    else
        return false;
    return true;
}

}  // namespace

// Asks the same table that draw_ui draws from, so the two cannot disagree on which names exist.
bool Renderer::knows_style(std::string_view style) {
    Look l;
    return look_of(style, l);
}

namespace {

// The button an image belongs to: on its own object or its parent's.
const platform::Button* button_of(const platform::GameObject* o) {
    // Two rounds at most, the object itself and then its parent. A button further up is not found,
    // so deeper children neither sink nor darken with it.
    for (int up = 0; o && up < 2; ++up, o = o->parent())
        if (auto* b = o->find_component<platform::Button>()) return b;
    return nullptr;
}

// Alpha is kept, so a held button gets darker without becoming more or less see-through.
Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

// Paints each active UI object that has a RectTransform, its components in their own order, so an
// Image listed before a Text on the same object lies behind it.
void Renderer::draw_ui(platform::Engine& e) {
    const float scale = e.ui().scale();
    const bool desktop = !e.input().is_mobile_platform();
    // Depth first in scene order: a later sibling, and a child, draws over what came before.
    e.scene().for_each_object([&](platform::GameObject* o) {
        if (!o->is_ui() || !o->active_in_hierarchy()) return;
        auto* rt = o->find_component<platform::RectTransform>();
        if (!rt) return;
        Rect r = e.ui().screen_rect(*rt);
        const platform::Button* button = button_of(o);
        // A held button sinks a little and darkens, so a press can be seen.
        const bool held = button && button->held();
        // Both corners move by the same amount, so the size stays. A label on a child object finds
        // the same button through button_of and sinks with it.
        if (held) r = {r.min - Vec2{0, 2 * scale}, r.max - Vec2{0, 2 * scale}};
        for (auto& c : o->components()) {
            if (!c->enabled()) continue;
            if (auto* im = dynamic_cast<platform::Image*>(c.get())) {
                Look look;
                // An alpha of 0 hides the image even if it has a style, although a style otherwise
                // ignores the image's colour.
                if (im->color.a <= 0) continue;
                if (!im->style.empty() && look_of(im->style, look)) {
                    // With a mouse the tool buttons let the work show through them: they
                    // are held while the player watches what they move.
                    if (desktop && im->style == "tool") {
                        // For the tool style the fill's alpha goes from 235 to about 146 of 255.
                        // look is a fresh copy for each image, so the change does not reach other
                        // buttons.
                        look.fill.a *= 0.62f;
                        look.edge.a *= 0.7f;
                    }
                    const float radius = look.radius * scale;
                    const Color fill = held ? darker(look.fill, 0.78f) : look.fill;
                    Quad q{r, fill, 0, false, 0, 0, 0, radius};
                    if (look.edge.a > 0) {
                        q.rim = held ? darker(look.edge, 0.78f) : look.edge;
                        // Never thinner than a pixel, so the rim does not fade away on a small
                        // screen.
                        q.rim_px = std::max(1.0f, 3 * scale);
                    }
                    quad(q);
                } else {
                    // A texture keeps its top row first, as a picture is read.
                    quad({r, held ? darker(im->color, 0.78f) : im->color,
                          texture_for(im->texture.shared()), true});
                }
            } else if (auto* tx = dynamic_cast<platform::Text*>(c.get())) {
                std::string_view text = tx->text;
                // On desktop a button's label names the key that works it: "Fork Up [R]".
                if (desktop && button && !button->key.empty() && button->key != "Escape" &&
                    o->find_component<platform::Button>() != button) {
                    // Only a label on a child of the button gets here; text on the button's own
                    // object stays as written. The buffer is reused by each such label, which
                    // works because label is done with the view before the next one is formatted.
                    const int n = std::snprintf(key_label_, sizeof key_label_, "%s [%s]",
                                                tx->text.c_str(), button->key.c_str());
                    // A result that was cut short or failed is dropped, and the label keeps its
                    // plain text.
                    if (n > 0 && static_cast<size_t>(n) < sizeof key_label_)
                        text = std::string_view(key_label_, static_cast<size_t>(n));
                }
                label(text, r, tx->size * scale, tx->color, align_from_name(tx->align), false);
            } else if (auto* sl = dynamic_cast<platform::Slider*>(c.get())) {
                slider(*sl, r, scale);
            }
        }
    });
}

// A slider's own look: the track is its Image; the filled part and the knob show the value.
void Renderer::slider(const platform::Slider& s, const Rect& r, float scale) {
    const float span = s.max - s.min;
    // The share of the range that is filled: 2.5 between 0 and 10 gives 0.25, so on a 200-pixel
    // track starting at 100 the knob stands at 150. A value outside the range is held at the
    // nearer end, and an empty range shows as empty instead of dividing by zero.
    const float f = span != 0 ? std::clamp((s.value - s.min) / span, 0.0f, 1.0f) : 0;
    const float x = r.min.x + r.size().x * f;
    // Thirty percent off the top and the bottom leaves the filled bar in the middle two fifths of
    // the track.
    const float inset = r.size().y * 0.3f;
    quad({{{r.min.x, r.min.y + inset}, {x, r.max.y - inset}}, rgb(250, 196, 40)});
    const float knob = std::max(8.0f, 18 * scale);
    // Centred on the value, so at either end of the range half of the knob hangs over the track.
    quad({{{x - knob * 0.5f, r.min.y - 4 * scale}, {x + knob * 0.5f, r.max.y + 4 * scale}},
          rgb(240, 240, 240)});
}

// Shapes come from the controls with their rectangles in pixels already. A held one is drawn with
// nearly twice the alpha, and the marks on them are text glyphs, except on the wheel.
void Renderer::draw_controls(const DrivingControls& c) {
    using Part = DrivingControls::Part;
    for (const auto& s : c.shapes()) {
        const Color face = s.held ? rgb(255, 255, 255, 150) : rgb(255, 255, 255, 80);
        const Color mark = rgb(20, 24, 32, 220);
        const float glyph = s.rect.size().y * 0.45f;
        switch (s.part) {
            case Part::Wheel: {
                // Positive wheel angles turn clockwise; the shader turns anticlockwise.
                const float a = -glm::radians(c.wheel_angle());
                const Vec2 m = s.rect.center();
                const float d = s.rect.size().x;
                // Turns an offset from the wheel's centre by the same angle the shader turns a
                // quad about its own centre, so moved parts stay in line. With the wheel at 90
                // degrees a is -90, and an offset of (0, 0.43d) becomes (0.43d, 0): the top mark
                // is at the right.
                auto turned = [&](Vec2 v) {
                    return m + Vec2{v.x * std::cos(a) - v.y * std::sin(a),
                                    v.x * std::sin(a) + v.y * std::cos(a)};
                };
                auto centred = [](Vec2 p, float w, float h) {
                    return box(p.x - w * 0.5f, p.y - h * 0.5f, w, h);
                };
                quad({s.rect, face, 0, false, 1, 0.74f});
                quad({centred(m, d * 0.8f, d * 0.08f), face, 0, false, 0, 0, a});
                // The lower spoke is 0.4d long and centred 0.2d below the middle, so it runs from
                // the wheel's centre outwards. Its centre must be turned as well as its angle, or
                // it would spin in place.
                quad({centred(turned({0, -d * 0.2f}), d * 0.08f, d * 0.4f), face, 0, false, 0, 0,
                      a});
                quad({centred(m, d * 0.22f, d * 0.22f), mark, 0, false, 1, 0});
                // A mark at the top of the rim shows how far the wheel is turned.
                quad({centred(turned({0, d * 0.43f}), d * 0.1f, d * 0.1f), mark, 0, false, 1, 0});
                break;
            }
            case Part::Left:
                quad({s.rect, face});
                label("\u25C0", s.rect, glyph, mark, Align::Center, true);
                break;
            case Part::Right:
                quad({s.rect, face});
                label("\u25B6", s.rect, glyph, mark, Align::Center, true);
                break;
            case Part::Forward:
            case Part::Gas:
                quad({s.rect, face});
                // The driving arrow and the pedal share a glyph, drawn smaller on the pedal. A
                // 200-pixel-high Gas asks for 90 * 0.6 = 54 pixels, against 90 for a Forward of
                // that height.
                label("\u25B2", s.rect, glyph * (s.part == Part::Gas ? 0.6f : 1), mark,
                      Align::Center, true);
                break;
            case Part::Reverse:
            case Part::Brake:
                quad({s.rect, face});
                label("\u25BC", s.rect, glyph * (s.part == Part::Brake ? 0.7f : 1), mark,
                      Align::Center, true);
                break;
        }
    }
}

// Banners come first and the full-screen advertisement last, so that it covers them as well.
void Renderer::draw_ads(platform::Engine& e, int width, int height) {
    const platform::Ads& ads = e.ads();
    const float s = static_cast<float>(height) / 720.0f;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    auto panel = [&](const Rect& r, float text_px) {
        // The border is a dark rectangle with a lighter one laid inside it, b pixels in from each
        // side and at least one.
        const float b = std::max(1.0f, 2 * s);
        quad({r, rgb(70, 70, 76)});
        quad({{r.min + Vec2{b, b}, r.max - Vec2{b, b}}, rgb(236, 236, 232)});
        label("AD", r, text_px, rgb(70, 70, 76), Align::Center, true);
    };
    // The stand-in's banners sit in the screen's corners.
    for (platform::Banner b :
         {platform::Banner::TopLeft, platform::Banner::TopRight, platform::Banner::BottomLeftRect})
        if (ads.banner_visible(b))
            panel(banner_rect(b, w, h), (b == platform::Banner::BottomLeftRect ? 48 : 28) * s);
    // Shown only while its end time lies ahead of the ads' own clock, so no input is needed to
    // close it.
    if (ads.interstitial_until > ads.now) {
        const Rect all = box(0, 0, w, h);
        quad({all, rgb(24, 26, 32)});
        // Heights count from the bottom: this text has the band from half to three quarters of the
        // screen, and the smaller line the band from 0.3 to 0.45 below it.
        label("AD", box(0, h * 0.5f, w, h * 0.25f), 140 * s, rgb(236, 236, 232), Align::Center,
              true);
        label("advertisement - closes by itself", box(0, h * 0.3f, w, h * 0.15f), 30 * s,
              rgb(170, 170, 176), Align::Center, false);
    }
}

}  // namespace app::render
