#pragma once
// The game's shaders, in the GLSL ES 3.00 dialect that WebGL 2 shares. Each source follows
// gl::kShaderVersion; the renderer puts the two together.
namespace app::render::shaders {

// Lit, textured, shadowed, fogged world meshes. Matte surfaces (the variants without GLOSSY)
// are lit per vertex: what a diffuse light gives changes slowly across a surface, and a
// software rasteriser pays for every instruction of the fragment shader at every pixel.
inline constexpr const char* kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
// How much darker the surface is (soil where it was cut); 0 for meshes that do not give it.
layout(location = 7) in float a_shade;
uniform mat4 u_view_proj;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_light_view_proj;
// Above 0: texture coordinates come from the world's x and z at this many per metre, so that
// ground pieces laid side by side show one continuous surface.
uniform float u_world_uv;
// Variants draw neighbouring pieces of one surface: they must agree on every edge.
invariant gl_Position;
out vec2 v_uv;
out vec4 v_light;
out float v_shade;
#ifdef GLOSSY
out vec3 v_world;
out vec3 v_normal;
#else
uniform vec3 u_light_dir;
uniform vec3 u_eye;
uniform float u_fog_density;
// The front face's share of the sun and how much it faces the sky, then the back face's: a
// two-sided plane shows either.
out vec4 v_face;
out float v_fog;
#endif
void main() {
    v_shade = a_shade;
    vec4 world = u_model * vec4(a_position, 1.0);
    gl_Position = u_view_proj * world;
    v_uv = u_world_uv > 0.0 ? world.xz * u_world_uv : a_uv;
    v_light = u_light_view_proj * world;
#ifdef GLOSSY
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
#else
    vec3 n = normalize(u_normal_matrix * a_normal);
    float sun = dot(n, -u_light_dir);
    v_face = vec4(max(sun, 0.0), n.y * 0.5 + 0.5, max(-sun, 0.0), 0.5 - n.y * 0.5);
    vec3 to_eye = u_eye - world.xyz;
    v_fog = 1.0 - exp(-(u_fog_density * u_fog_density) * dot(to_eye, to_eye));
#endif
}
)";

// The mesh shader comes in variants, each with only the work its surfaces need: on a
// software rasteriser every instruction is paid per pixel, and a branch on a uniform is not
// skipped. The renderer prefixes the features a variant has:
//   SHADOWED  the surface may lie in a caster's shadow: look it up in the map
//   TEXTURED  the material has a texture
//   GLOSSY    the material shines (gloss above 0)
inline constexpr const char* kMeshFragment = R"(
precision highp float;
precision mediump sampler2DShadow;
in vec2 v_uv;
in vec4 v_light;
in float v_shade;
#ifdef GLOSSY
in vec3 v_world;
in vec3 v_normal;
#else
in vec4 v_face;
in float v_fog;
#endif
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadow;
uniform float u_shadow_texel;
// From the map's coordinates to those of the part of the view that gets shadows (xy scale,
// zw offset): the map covers only where the casters are, the fade follows the view's edge.
uniform vec4 u_shadow_view;
uniform vec3 u_light_dir;   // the way the light travels, world space
uniform vec3 u_light_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_gloss;
out vec4 o_color;

#ifdef SHADOWED
// The share of the sun that reaches the surface, for a surface that gets `sun` of it.
float lit_share(float sun) {
    // The light's projection is orthographic: no divide by w.
    vec3 p = v_light.xyz * 0.5 + 0.5;
    // Past the edge of the shadowed view there is no shadow; near it the shadow fades rather
    // than ending in a line. The map's own edge holds no caster, so a lookup clamped to it
    // finds nothing in the way.
    vec2 q = p.xy * u_shadow_view.xy + u_shadow_view.zw;
    vec2 rim = min(q, 1.0 - q);
    float edge = clamp(min(rim.x, rim.y) * 20.0, 0.0, 1.0);
    // Surfaces turned away from the light need a larger bias to stay clear of acne.
    float slope = 1.0 - clamp(sun, 0.0, 1.0);
    float ref = p.z - (0.0012 + 0.004 * slope);
    // Four compared taps between texels: each blends its 2x2 texels, so together they weigh a
    // 3x3 block of the map 1-2-1 in each direction, at less than half the fetches of nine taps.
    vec2 o = vec2(0.5 * u_shadow_texel);
    float sum = texture(u_shadow, vec3(p.xy + vec2(-o.x, -o.y), ref)) +
                texture(u_shadow, vec3(p.xy + vec2(o.x, -o.y), ref)) +
                texture(u_shadow, vec3(p.xy + vec2(-o.x, o.y), ref)) +
                texture(u_shadow, vec3(p.xy + vec2(o.x, o.y), ref));
    return p.z >= 1.0 ? 1.0 : mix(1.0, sum * 0.25, edge);
}
#endif

void main() {
#ifdef TEXTURED
    vec4 albedo = u_color * texture(u_tex, v_uv);
#else
    vec4 albedo = u_color;
#endif
    albedo.rgb *= 1.0 - v_shade;
#ifdef GLOSSY
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;  // the back of a plane
    float sun = max(dot(n, -u_light_dir), 0.0);
    float sky = n.y * 0.5 + 0.5;
#else
    vec2 face = gl_FrontFacing ? v_face.xy : v_face.zw;
    float sun = face.x;
    float sky = face.y;
#endif
#ifdef SHADOWED
    float lit = sun > 0.0 ? lit_share(sun) : 0.0;
#else
    float lit = 1.0;
#endif
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, sky);
    vec3 rgb = albedo.rgb * (ambient + sun * lit * u_light_color);
#ifdef GLOSSY
    vec3 to_eye = u_eye - v_world;
    float dist2 = dot(to_eye, to_eye);
    vec3 h = normalize(-u_light_dir + to_eye * inversesqrt(max(dist2, 1e-6)));
    rgb += u_gloss * pow(max(dot(n, h), 0.0), 40.0) * lit * u_light_color;
    float fog = 1.0 - exp(-(u_fog_density * u_fog_density) * dist2);
#else
    float fog = v_fog;
#endif
    o_color = vec4(mix(rgb, u_fog_color, fog), albedo.a);
}
)";

// Depth only, from the light.
inline constexpr const char* kDepthVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
// The caster's place in the world: one per instance when a call draws many of one shape.
layout(location = 3) in mat4 a_model;
uniform mat4 u_light_view_proj;
void main() { gl_Position = u_light_view_proj * (a_model * vec4(a_position, 1.0)); }
)";

// The body is empty because the depth buffer is filled from gl_Position alone, so a caster needs
// no colour output. Nothing is discarded either: a caster throws the shadow of its whole
// triangles, whatever its texture holds. The light's projection is orthographic, which leaves w at
// 1 and the stored depth linear along the light. That is why lit_share in the mesh shader can
// compare its own z with this depth after only a scale and a shift, using a bias that does not
// depend on distance.
inline constexpr const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

// The sky behind everything: the horizon's haze (which is also the fog's colour) into a
// deeper blue overhead.
inline constexpr const char* kSkyVertex = R"(
precision highp float;
layout(location = 0) in vec2 a_corner;  // 0..1
uniform mat4 u_inverse_view_proj;
uniform vec3 u_eye;
out vec3 v_dir;
void main() {
    vec2 ndc = a_corner * 2.0 - 1.0;
    // Every point of the far plane lies at the same depth from the eye, so the way to it runs
    // straight across the screen: found at the corners, it interpolates exactly.
    vec4 far_point = u_inverse_view_proj * vec4(ndc, 1.0, 1.0);
    v_dir = far_point.xyz / far_point.w - u_eye;
    // On the far plane: drawn after the world, it fills only what nothing else covered.
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec3 v_dir;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform sampler2D u_clouds;
out vec4 o_color;
void main() {
    float y = v_dir.y * inversesqrt(dot(v_dir, v_dir));
    vec3 sky = mix(u_horizon, u_zenith, smoothstep(0.0, 0.55, y));
    // Clouds on a flat layer high over the site: one look in a small tiling texture where the
    // way up meets it, thinning out toward the horizon's haze.
    if (y > 0.03) {
        vec2 at = v_dir.xz / v_dir.y * 0.12;
        float c = smoothstep(0.42, 0.78, texture(u_clouds, at).r) * smoothstep(0.03, 0.25, y);
        sky = mix(sky, vec3(0.97, 0.97, 0.96), c * 0.85);
    }
    o_color = vec4(sky, 1.0);
}
)";

// Particles: a square facing the camera round each one's centre, faded to its edge.
inline constexpr const char* kParticleVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_center;
layout(location = 1) in vec2 a_corner;  // -1..1
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_size;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_color;
void main() {
    v_corner = a_corner;
    v_color = a_color;
    vec3 p = a_center + (u_right * a_corner.x + u_up * a_corner.y) * (a_size * 0.5);
    gl_Position = u_view_proj * vec4(p, 1.0);
}
)";

// The corner coordinates run from -1 to 1, so d is the squared distance from the centre, 1 on the
// inscribed circle and 2 at the square's corners; squared, it needs no root. Past 1 the alpha
// would turn negative, hence the discard. Halfway out d is 0.25 and three quarters of the alpha is
// left. The colour is not multiplied by the alpha, so the fade shows only under blending that
// weighs the source by its alpha. a_size is the visible disc's diameter, as the vertex shader
// halves it.
inline constexpr const char* kParticleFragment = R"(
precision mediump float;
in vec2 v_corner;
in vec4 v_color;
out vec4 o_color;
void main() {
    float d = dot(v_corner, v_corner);
    if (d > 1.0) discard;
    o_color = vec4(v_color.rgb, v_color.a * (1.0 - d));
}
)";

// The 3D view drawn at a lower resolution, stretched over the whole target: one texture read a
// pixel and nothing else, as cheap as a full-screen draw can be on a software rasteriser.
inline constexpr const char* kPresentVertex = R"(
precision highp float;
layout(location = 0) in vec2 a_corner;  // 0..1
out vec2 v_uv;
void main() {
    v_uv = a_corner;
    gl_Position = vec4(a_corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Alpha is written as 1 whatever the smaller picture holds: the mesh shader leaves its material's
// alpha in o_color, and passing that on would let it leak into the target. The colour goes through
// untouched, since light and fog are already in it. How the picture looks when stretched is
// decided by the filter set on the texture, not here. The quad lies at depth 0 in clip space, not
// on the far plane like the sky, so a depth test left on could reject it.
inline constexpr const char* kPresentFragment = R"(
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
    o_color = vec4(texture(u_tex, v_uv).rgb, 1.0);
}
)";

// The turn is made in pixels, before the division by u_screen, so a rectangle keeps its shape on a
// screen that is not square. A positive angle turns it anticlockwise about its own centre. For
// u_rect 100, 50, 300, 150 the centre is (200, 100) and the half size (100, 50); unturned on an
// 800 by 600 screen, the top right corner lands at (-0.25, -0.5). v_pixel is taken before the
// turn, so the fragment shader's rounded corners and rim turn with the rectangle. A texture whose
// top row comes first needs the larger v at the bottom left.
inline constexpr const char* kUiVertex = R"(
precision highp float;
layout(location = 0) in vec2 a_corner;  // 0..1
uniform vec2 u_screen;
uniform vec4 u_rect;   // x0, y0, x1, y1 in pixels, origin bottom left
uniform vec4 u_uv;     // u, v at the bottom left corner, then at the top right
uniform float u_angle;
out vec2 v_uv;
out vec2 v_local;
out vec2 v_pixel;
void main() {
    vec2 c = (u_rect.xy + u_rect.zw) * 0.5;
    vec2 h = (u_rect.zw - u_rect.xy) * 0.5;
    vec2 p = (a_corner * 2.0 - 1.0) * h;
    v_pixel = p;
    float s = sin(u_angle), k = cos(u_angle);
    p = vec2(p.x * k - p.y * s, p.x * s + p.y * k) + c;
    gl_Position = vec4(p / u_screen * 2.0 - 1.0, 0.0, 1.0);
    v_uv = mix(u_uv.xy, u_uv.zw, a_corner);
    v_local = a_corner * 2.0 - 1.0;
}
)";

// For a ring, u_inner is a share of the radius, 0 giving a disc; its edge is cut hard, and
// u_radius and u_rim_px are ignored. Otherwise u_half must be half of u_rect's size, because
// v_pixel is measured against it. With a half size of 100 by 50 and a radius of 10, the point
// (100, 0) gives q = (10, -40) and d = 0, so alpha is 0.5; it is full from half a pixel inside. A
// 2 pixel rim is solid down to d = -1.5 and gone by -2.5. The mix takes in alpha too, so a
// see-through rim replaces the fill rather than lying over it.
inline constexpr const char* kUiFragment = R"(
precision highp float;
in vec2 v_uv;
in vec2 v_local;
in vec2 v_pixel;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform int u_shape;      // 0 rectangle, 1 ring or disc
uniform float u_inner;
uniform vec2 u_half;      // half the rectangle's size, pixels
uniform float u_radius;   // corner radius, pixels
uniform vec4 u_rim;       // the colour of a rim inside the edge
uniform float u_rim_px;   // its width, pixels; 0 for none
uniform int u_textured;   // 0: plain colour, no texture to read
out vec4 o_color;
void main() {
    float alpha = 1.0;
    vec4 c = u_textured == 1 ? u_color * texture(u_tex, v_uv) : u_color;
    if (u_shape == 1) {
        float r = length(v_local);
        if (r > 1.0 || r < u_inner) discard;
    } else if (u_radius > 0.0 || u_rim_px > 0.0) {
        // Distance to the rounded edge, negative inside: one pass draws the fill, its rim and
        // the smoothed corners.
        vec2 q = abs(v_pixel) - (u_half - vec2(u_radius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - u_radius;
        alpha = clamp(0.5 - d, 0.0, 1.0);
        if (alpha <= 0.0) discard;
        if (u_rim_px > 0.0) c = mix(c, u_rim, clamp(d + u_rim_px + 0.5, 0.0, 1.0));
    }
    o_color = vec4(c.rgb, c.a * alpha);
}
)";

}  // namespace app::render::shaders
