#pragma once
// Draws what the loaded scene holds: its mesh renderers seen through the active camera and lit
// by its light, then the UI in canvas order, then the front end's own overlays (the on-screen
// driving controls and the ad stand-in's placeholders). It reads the scene and changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/render/gl.h"
#include "app/render/text.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace platform {
class Engine;
struct Texture;
}  // namespace platform

namespace app {
class DrivingControls;
}

namespace app::render {

// An offscreen colour and depth target, for screenshots.
class Framebuffer {
public:
    Framebuffer() = default;
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    bool create(int width, int height, std::string& error);
    void bind() const;
    // The pixels, top row first, fully opaque.
    std::vector<uint8_t> read_rgba() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current OpenGL 3.3 context with its functions loaded.
    bool init(std::string& error);
    // One frame into the bound framebuffer of width x height pixels. The controls are drawn
    // when given.
    void draw(platform::Engine& e, int width, int height, const DrivingControls* controls);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
    };
    struct TextureEntry {
        std::weak_ptr<platform::Texture> owner;
        GLuint id = 0;
    };
    struct Quad {
        platform::Rect rect;  // screen pixels
        platform::Color color{1, 1, 1, 1};
        GLuint texture = 0;   // 0: plain colour
        bool flip_v = false;  // the texture's top row comes first
        int shape = 0;        // 0 rectangle, 1 ring or disc
        float inner = 0;      // a ring's inner radius, as a share of the outer one
        float angle = 0;      // radians, anticlockwise about the centre
    };

    void draw_scene(platform::Engine& e, int width, int height);
    void draw_ui(platform::Engine& e);
    void draw_controls(const DrivingControls& c);
    void slider(const platform::Slider& s, const platform::Rect& r, float scale);
    void draw_ads(platform::Engine& e, int width, int height);
    void quad(const Quad& q);
    void label(const std::string& text, const platform::Rect& r, float px, platform::Color c,
               Align align, bool bold);
    GLuint texture_for(const std::shared_ptr<platform::Texture>& t);
    void forget_dead_textures();

    bool ready_ = false;
    GpuMesh meshes_[5];
    GLuint mesh_program_ = 0, ui_program_ = 0;
    GLuint quad_vao_ = 0, quad_vbo_ = 0;
    GLuint white_ = 0;
    struct {
        GLint mvp, model, normal_matrix, color, tex, light_dir, light_color, ambient;
    } mu_{};
    struct {
        GLint screen, rect, uv, angle, color, tex, shape, inner;
    } uu_{};
    std::unordered_map<const platform::Texture*, TextureEntry> textures_;
    TextCache text_;
    bool text_ok_ = false;
};

}  // namespace app::render
