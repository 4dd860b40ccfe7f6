#pragma once
// Draws what the loaded scene holds: the sky, its mesh renderers seen through the active camera,
// lit by its light and shadowed from it, then the UI in canvas order, then the front end's own
// overlays (the on-screen driving controls, the ad stand-in's placeholders, the frame-time
// readout). It reads the scene and changes nothing. Its lists live between frames, so a steady
// frame asks nothing of the heap.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/render/gl.h"
#include "app/render/meshes.h"
#include "app/render/soil_mesh.h"
#include "app/render/text.h"
#include "app/render/view_math.h"
#include "platform/core/handles.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace platform {
class Engine;
class GameObject;
class MeshRenderer;
class ModelRenderer;
struct Material;
struct ModelPiece;
class Particles;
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
    // With a stencil buffer beside the depth, unless told otherwise: the renderer does without
    // one, as it must on a window that gives none.
    bool create(int width, int height, std::string& error, bool stencil = true);
    void bind() const;
    // The pixels, top row first, fully opaque.
    std::vector<uint8_t> read_rgba() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

struct RenderSettings {
    bool shadows = true;
    int shadow_size = 2048;
    // How far from the eye the shadow map reaches, metres.
    float shadow_distance = 45;
    // Only surfaces that some caster's shadow can reach look in the map; off, every surface in
    // the shadowed view does, which draws the same picture slower (to compare the two).
    bool choose_receivers = true;
    // The 3D view's resolution as a share of the target's in each direction, from
    // kLeastViewScale to 1: below 1 the world is drawn into a target of its own and stretched
    // over the screen, and the HUD is drawn over it at full resolution. A software rasteriser
    // pays for every pixel, so the window lets the frame time choose it (ViewScaler).
    float view_scale = 1;
    static constexpr float kLeastViewScale = 0.5f;
};

// What the last frame drew, for the frame-time readout and the benchmarks.
struct FrameStats {
    int draws = 0;          // world draw calls, shadow pass included
    int shadow_draws = 0;   // of which in the shadow pass
    int triangles = 0;      // world triangles sent, shadow pass included
    int culled = 0;         // objects left out because the camera cannot see them
    int faded = 0;          // objects drawn see-through because they hide the vehicle
    int patches = 0;        // triangles of the patches where shadows land on planes
    int receivers = 0;      // world objects that some caster's shadow may fall on
    int smallest_text = 0;  // pixels, of the smallest line of text drawn; 0 for none
    float view_scale = 1;   // the 3D view's resolution, as a share of the target's
};

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current OpenGL ES 3.0 context with its functions loaded.
    bool init(std::string& error);
    // Whether the theme has a look of that name for an Image's `style`.
    static bool knows_style(std::string_view style);
    RenderSettings& settings() { return settings_; }
    // One frame into the bound framebuffer of width x height pixels. The controls are drawn
    // when given; the overlay text, when not empty, goes in the top left corner.
    void draw(platform::Engine& e, int width, int height, const DrivingControls* controls,
              std::string_view overlay = {});
    const FrameStats& stats() const { return stats_; }
    // Records the poses of the scene's bodies after a fixed physics step. A renderer told of
    // every step draws bodies between the last two, so that motion is smooth at any display
    // rate; one never told draws them where they are.
    void note_fixed_step(platform::Engine& e);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0;
        GLuint ibo = 0;     // its 32-bit indices, when it has them
        GLsizei count = 0;  // vertices, or indices when it has them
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
        float radius = 0;     // a rectangle's corner radius, pixels
        platform::Color rim{0, 0, 0, 0};
        float rim_px = 0;  // a rim of that colour inside the edge, pixels wide
    };
    // One thing to draw this frame: an object's mesh, or a run of a merged batch.
    struct Item {
        const platform::Material* material = nullptr;
        GLuint vao = 0;
        GLint first = 0;
        GLsizei count = 0;
        glm::mat4 model{1};
        Bounds bounds;
        float distance = 0;  // squared, from the eye
        float world_uv = 0;
        int layer = 0;  // flat pieces: how far in front of larger ones they are drawn
        bool flat = false;
        bool two_sided = false;
        bool mirrored = false;
        bool faded = false;
        bool casts = true;
        bool indexed = false;   // first and count are of its vertex array's 32-bit indices
        bool receives = false;  // some caster's shadow may fall on it this frame
        bool shaded = true;     // may receive shadows at all
        int unit = -1;          // the primitive mesh it draws whole, if it does
        int plane = -1;         // a solid plane's entry in planes_, for it and its tiles
    };
    // Level pieces that never move, merged per material and area at load. A member that moves,
    // changes material or hides is drawn on its own from then on, and the batch skips its part.
    // A level removes some of them while it runs (a checkpoint passed, a coin taken), so a member
    // holds its object by handle; its renderer is read only while the object is there.
    struct Member {
        platform::ObjectRef object;
        const platform::MeshRenderer* renderer;
        const platform::Material* material;
        platform::Mesh mesh;
        glm::mat4 model;
        GLint first;
        GLsizei count;
        GLint shadow_first;  // its part of the batch's coarse mesh for the shadow map
        GLsizei shadow_count;
        uint32_t version;  // the object's transform version the model was last checked at
        bool evicted = false;
        bool shown = true;   // this frame
        bool faded = false;  // this frame
        // Drawn on its own (see-through, in front of the vehicle): its mesh, and the box round
        // it that the view is tested against.
        GLuint own_vao = 0;
        GLint own_first = 0;
        GLsizei own_count = 0;
        glm::mat4 box{1};
        int model_index = -1;  // a piece of batched_models_[model_index]; -1: a primitive
    };
    // A model that never moves, its pieces merged into the batches like the level's primitive
    // pieces. It leaves them all at once: a model moved or gone is drawn whole on its own.
    struct BatchedModel {
        platform::ObjectRef object;
        const platform::ModelRenderer* renderer;
        glm::mat4 model;
        uint32_t version;
        bool evicted = false;
        bool shown = true;  // this frame
    };
    struct Batch {
        const platform::Material* material = nullptr;
        GpuMesh mesh;
        GpuMesh shadow_mesh;  // the same pieces with fewer facets, when the batch casts
        Bounds bounds;
        float world_uv = 0;
        int layer = 0;
        bool flat = false;
        bool casts = true;
        // Props that cast no shadow stand at the edge of things, where none is worth looking
        // for: a batch of them spans the level, and drawing it a piece at a time round the
        // shadows would go over all of it each time.
        bool shaded = true;
        std::vector<Member> members;
    };

    // What a frame draws from, made afresh at its start by the steps below and read by its
    // passes: the camera, the light and sky, what the follow camera looks past, and where the
    // shadow map lies.
    struct FrameView {
        int width = 0, height = 0;
        const platform::Camera* camera = nullptr;  // none: the frame is only cleared
        platform::Color background{0, 0, 0, 1};
        bool following = false;  // the camera is the one following the active vehicle
        glm::mat4 cam_world{1}, view_proj{1};
        glm::vec3 eye{0};
        float fov = 0, aspect = 1, near_plane = 0, far_plane = 0;
        glm::vec3 light_dir{0}, light_color{1}, sky_ambient{0}, ground_ambient{0};
        glm::vec3 horizon{0}, zenith{0};
        float fog_density = 0;
        bool fade = false;  // what stands between the camera and target is drawn see-through
        glm::vec3 target{0};
        bool shadows = false;  // a map is drawn this frame
        ShadowFit fit;         // the shadowed view
        ShadowWindow window;   // the part of it the map covers
        int map = 0;           // its target in shadow_targets_
    };

    // A frame of the world: the view, then what it sees in lists, then the passes, each of
    // which sets the GL state it draws with.

    // A model's pieces on the GPU for one set of bindings: a buffer of their triangles and
    // one of what they cast, each piece a run in both. Kept for the run, as the models are.
    struct ModelMeshes {
        std::shared_ptr<const std::vector<platform::ModelPiece>> pieces;
        GpuMesh mesh, shadow;
        std::vector<GLint> first, shadow_first;
    };
    const ModelMeshes& model_meshes(const platform::ModelRenderer& r);
    // Where a piece of a model is drawn, and the box round it; false while its anchor is
    // hidden or gone.
    bool piece_pose(const platform::ModelRenderer& r, const platform::GameObject& o,
                    const platform::ModelPiece& p, glm::mat4& model, glm::mat4& box) const;

    void draw_scene(platform::Engine& e, int width, int height);
    // The steps, in the order the frame takes them.
    void clear_target();
    void follow_scene(platform::Engine& e);  // merged pieces, bodies' poses between steps
    void view_from_camera(platform::Engine& e);
    void light_and_sky(platform::Engine& e);
    void focus_on_vehicle(platform::Engine& e);
    void fit_shadows();    // the map's casters, receivers and outlines
    void place_shadows();  // where on screen and on the ground the shadows may fall
    void order_draws();    // neighbouring pieces joined, then sorted for the passes
    // The passes.
    void shadow_pass();
    void world_pass();  // the opaque pieces
    void sky_pass();
    void blended_pass();  // see-through pieces, back to front
    void overlay_pass(platform::Engine& e, int width, int height, const DrivingControls* controls,
                      std::string_view overlay);
    // The world at a lower resolution: its own target, bound with its viewport, of the scaled
    // size; false (and nothing bound) when the view is drawn at full size. Then, in the
    // overlay pass, stretched over the screen before the HUD.
    bool begin_scaled_view(int width, int height, int& view_w, int& view_h);
    void present_scaled_view();
    // An opaque plane, or a tile of one, with shadow patches landed on it.
    bool patched(const Item& it) const;
    void build_batches(platform::Engine& e);
    void clear_batches();
    static void upload(GpuMesh& m, const std::vector<Vertex>& v);
    // A triangle list as indices into its distinct vertices, each run of `runs` (first vertex,
    // count) sharing vertices only within itself, so that a draw of a run shades a vertex once
    // and touches no other run's. The indices keep the list's numbering: index i draws the
    // list's vertex i.
    static void upload_indexed(GpuMesh& m, const std::vector<Vertex>& v,
                               const std::vector<std::pair<GLint, GLsizei>>& runs);
    void collect(platform::Engine& e, const glm::vec3& eye, const Frustum& frustum,
                 bool fade_blockers, glm::vec3 target);
    void mark_receivers(const ShadowFit& fit);
    struct ShadowTarget;
    void draw_shadow_map(const ShadowFit& fit, ShadowTarget& target);
    // Sets the map's depth to far inside the triangles of map_clears_; part of the map's pass,
    // whose target, program and depth test it keeps.
    void clear_outlines();
    // In the shadowed variant of its shader or the plain one.
    void draw_item(const Item& it, bool shadowed);
    // The two halves of that: the program, uniforms and state for the item, then the call,
    // which may be made again under another scissor without setting the rest again.
    void use_item(const Item& it, bool shadowed);
    void submit(const Item& it);
    // A receiver drawn in the shadowed variant only where a shadow may fall on screen.
    void draw_receiver(const Item& it, const glm::mat4& view_proj, int width, int height);
    // Where this frame's casters' shadows may land on each solid plane that receives them.
    void land_shadows(const ShadowWindow& window, glm::vec3 light_dir);
    // The first of opaque_ that is a plane or a tile of one with shadows landed on it: the
    // plane's shadowed patches, marked in the stencil, then all of the plane plainly around
    // them. Its other items are then passed by.
    void draw_on_plane(size_t first);
    void draw_sky(const glm::mat4& view_proj, const glm::vec3& eye, const glm::vec3& horizon,
                  const glm::vec3& zenith);
    void draw_ui(platform::Engine& e);
    void draw_controls(const DrivingControls& c);
    void slider(const platform::Slider& s, const platform::Rect& r, float scale);
    void draw_ads(platform::Engine& e, int width, int height);
    void quad(const Quad& q);
    void label(std::string_view text, const platform::Rect& r, float px, platform::Color c,
               Align align, bool bold, bool fit = true);
    GLuint texture_for(const std::shared_ptr<platform::Texture>& t);
    void forget_dead_textures();
    // The shadow target of the i-th of shadow_sizes_, made the first time it is asked for.
    bool ensure_shadow_target(int i);

    bool ready_ = false;
    RenderSettings settings_;
    FrameStats stats_;
    GpuMesh meshes_[5], shadow_meshes_[5];
    std::vector<Vertex> unit_vertices_[5], unit_shadow_vertices_[5];
    // Planes wider than this many metres are drawn a tile at a time.
    static constexpr float kTiledPlaneAbove = 12;
    static constexpr int kPlaneTiles = 8;
    GpuMesh tiled_plane_;
    // The scaled view's target: a colour texture with depth and stencil beside it.
    struct ViewTarget {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    } scaled_;
    bool scaled_now_ = false;  // this frame's world went into it
    // The mesh shader's variants, by shadowed + 2 * textured + 4 * glossy.
    struct MeshProgram {
        GLuint id = 0;
        struct {
            GLint view_proj, model, normal_matrix, light_view_proj, world_uv, color, tex, shadow,
                shadow_texel, shadow_view, light_dir, light_color, sky_ambient, ground_ambient, eye,
                fog_color, fog_density, gloss;
        } u{};
    };
    static constexpr int kMeshVariants = 8;
    MeshProgram mesh_[kMeshVariants];
    const MeshProgram* mesh_now_ = nullptr;  // in use since the last draw
    FrameView view_;
    GLuint depth_program_ = 0, sky_program_ = 0, ui_program_ = 0, present_program_ = 0;
    GLuint quad_vao_ = 0, quad_vbo_ = 0;
    GLuint white_ = 0;
    // A frame's shadow map covers only where its casters are, at the texel size of a map of
    // settings_.shadow_size over the whole shadowed view: a target of the smallest of these
    // sizes that holds them, so that a software rasteriser clears and reads less.
    static constexpr int kShadowTargets = 5;
    struct ShadowTarget {
        GLuint fbo = 0, tex = 0;
        int size = 0;
        // Where the last map drawn into it wrote depth, as triangles in its clip coordinates;
        // the rest holds the cleared far depth. Only these and the new casters' outlines need
        // clearing for the next map: a clear costs a software rasteriser every texel it
        // touches, and the casters' outlines are much less than their boxes on the map.
        std::vector<glm::vec3> drawn;
        float drawn_area = 0;  // texels, counting overlaps again
        bool whole = true;     // new storage: nothing is known of it
    };
    // This frame's casters' outlines on the map, joined, then as triangles at the far depth,
    // and their area (land_shadows carries the same outlines onto the ground).
    std::vector<MapOutline> map_shapes_;
    std::vector<glm::vec3> map_outlines_, map_clears_;
    float map_outline_area_ = 0;
    GLuint far_vao_ = 0, far_vbo_ = 0;
    ShadowTarget shadow_targets_[kShadowTargets];
    int shadow_sizes_[kShadowTargets] = {};
    int shadow_resolution_ = 0;  // the setting the sizes were worked out for
    struct {
        GLint light_view_proj;
    } du_{};
    // The shadow pass's casters of each primitive mesh, drawn as instances of one call: their
    // places, a run per mesh and winding.
    static constexpr GLuint kModelAttribute = 3;  // and the three after it
    GLuint instance_vbo_ = 0;
    std::vector<glm::mat4> instances_;
    struct {
        GLint inverse_view_proj, eye, horizon, zenith, clouds;
    } su_{};
    GLuint clouds_ = 0;  // the sky's cloud cover, a small texture that tiles
    // The particles of the frame as squares facing the camera: a buffer of the pool's size,
    // filled each frame, and its copy on the CPU, reserved once.
    struct ParticleVertex {
        glm::vec3 center;
        glm::vec2 corner;
        glm::vec4 color;
        float size;
    };
    std::vector<ParticleVertex> particle_vertices_;
    GLuint particle_program_ = 0, particle_vao_ = 0, particle_vbo_ = 0;
    struct {
        GLint view_proj, right, up;
    } pu_{};
    const platform::Particles* particles_ = nullptr;  // this frame's, while it is drawn
    void draw_particles();
    struct {
        GLint screen, rect, uv, angle, color, tex, shape, inner, half, radius, rim, rim_px,
            textured;
    } uu_{};
    std::unordered_map<const platform::Texture*, TextureEntry> textures_;
    TextCache text_;
    bool text_ok_ = false;
    int least_text_ = 0;  // this frame's floor for text, pixels (a touch screen's)

    std::unordered_map<const std::vector<platform::ModelPiece>*, ModelMeshes> models_;

    uint64_t batched_scene_ = 0;
    std::vector<Batch> batches_;
    // Each merged renderer with its place in a batch, in address order.
    std::vector<std::pair<const platform::MeshRenderer*, const Member*>> batched_;
    std::vector<BatchedModel> batched_models_;
    // Each merged model's renderer with its index in batched_models_, in address order.
    std::vector<std::pair<const platform::ModelRenderer*, int>> batched_model_of_;
    float largest_flat_ = 0;
    std::vector<Item> opaque_, blended_, casters_;
    // This frame's casters and what they may shade, as the light sees them.
    std::vector<ShadowReach::Shape> caster_shapes_, receiver_shapes_;
    // Where this frame's shadows may fall on screen: a few rectangles that do not overlap.
    static constexpr int kShadowRects = 4;
    std::vector<PixelRect> shadow_rects_;
    // The solid planes of this frame. A plane that receives shadows is drawn in the shadowed
    // variant only on patches where its casters' outlines land on it, along the light: much
    // less of the ground than any rectangle on screen round the shadows. The patches mark the
    // stencil with the plane's own value, and the plane's items are drawn plainly where it is
    // not marked; a plane with no value is drawn like any other receiver.
    struct PlaneShadows {
        glm::mat4 model{1};
        GLint first = 0;  // its patches in overlay_
        GLsizei count = 0;
        int stencil = 0;
        bool receives = false;
        bool drawn = false;  // its patches, this frame
    };
    std::vector<PlaneShadows> planes_;
    std::vector<Vertex> overlay_vertices_;
    GpuMesh overlay_;
    bool stencil_ = false;  // the target has one
    const platform::GameObject* vehicle_ = nullptr;
    char key_label_[160] = {};

    struct BodyPose {
        const platform::GameObject* object;
        glm::vec3 previous_position, position;
        glm::quat previous_rotation, rotation;
        glm::mat4 shift{1};  // from where it is to where it is drawn this frame
        bool seen = false;
    };
    glm::mat4 shift_for(const platform::GameObject* o) const;
    std::vector<BodyPose> bodies_;
    uint64_t bodies_scene_ = 0;
    // The soil fields, and the grains in flight drawn among the world's items.
    void collect_soil(const Frustum& frustum, const glm::vec3& eye);
    SoilMeshes soil_;
};

}  // namespace app::render
