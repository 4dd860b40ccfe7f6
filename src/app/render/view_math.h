#pragma once
// The renderer's geometry that needs no GL: boxes, view frustums, the shadow map's fit to the
// view, and the test that tells whether an object stands between the camera and the vehicle.
#include <algorithm>
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace app::render {

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 min{0}, max{0};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 extent() const { return (max - min) * 0.5f; }
    void grow(const Bounds& b) {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
};

// The world box around a unit mesh (centred, 1 x 1 x 1) placed by model.
Bounds bounds_of_unit(const glm::mat4& model);

// The six planes of a view-projection, each as (normal, distance) with the inside positive.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& view_proj);
    bool sees(const Bounds& b) const;
};

// Whether the segment from a to b passes through the unit box placed by model.
bool segment_hits_unit_box(const glm::mat4& model, glm::vec3 a, glm::vec3 b);

// One directional light's shadow camera, fitted around the part of the view that gets shadows.
struct ShadowFit {
    glm::mat4 view{1}, proj{1};
    glm::mat4 view_proj() const { return proj * view; }
    // The light-space box the map covers, for choosing casters.
    glm::vec3 min{0}, max{0};
    bool covers(const Bounds& world) const;
    // A world box's bounds in the light's view: x and y across the map, z away from the light.
    Bounds in_light(const Bounds& world) const;
};

// Which surfaces a caster's shadow can reach. Seen along the light, a world box is a convex
// outline on the map, and two such outlines are apart exactly when one of five axes separates
// them: the map's two and the normals of the world axes as the map shows them.
class ShadowReach {
public:
    explicit ShadowReach(const ShadowFit& fit);
    struct Shape {
        float mid[5], half[5];  // along each axis
        float near_z, far_z;    // depth range along the light
        // The box in light space, as ShadowFit::in_light gives it: the first two axes are the
        // map's own.
        Bounds in_light() const {
            return {{mid[0] - half[0], mid[1] - half[1], near_z},
                    {mid[0] + half[0], mid[1] + half[1], far_z}};
        }
    };
    Shape shape(const Bounds& world) const;
    // Whether a caster of that shape may shade some of the receiver: their outlines come within
    // margin of each other (light-space units) and the caster is not wholly behind it.
    static bool may_shade(const Shape& caster, const Shape& receiver, float margin);

private:
    ShadowFit fit_;
    glm::vec2 axes_[5];    // unit length
    float reach_[5][3]{};  // how far a unit step along each world axis shows along each axis
};

// Fits an orthographic light camera around the view frustum's corners up to distance from the
// eye; casters up to reach behind that slice, toward the light, still land in the map. The box
// moves in whole texels of a map of resolution texels, so that shadow edges stand still while
// the camera moves.
ShadowFit fit_shadow(const glm::mat4& cam_world, float fov_y_radians, float aspect,
                     float near_plane, float distance, glm::vec3 light_dir, float reach,
                     int resolution);

// A rectangle of the window in pixels, from the lower left as GL counts them: x0 <= x < x1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect meet(const PixelRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    PixelRect join(const PixelRect& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
};

// Gathers rectangles into at most most that do not overlap, each the bounding rectangle of the
// ones it took in: overlapping ones first, then the pairs whose joining adds the least area.
// The groups are the first of rects, as many as it returns; empty rectangles are dropped.
int group_pixels(std::span<PixelRect> rects, int most);

// The pixels of a width x height window that a world box covers, whole pixels outward, of the
// part of it in front of the eye.
PixelRect pixels_of(const glm::mat4& view_proj, const Bounds& world, int width, int height);

// The pixels where a caster's shadow may fall: its box with the prism its shadow sweeps along
// the light down to floor_y (nothing receives lower), seen from the camera. The whole window
// when the light is near level.
PixelRect shadow_pixels(const glm::mat4& view_proj, const Bounds& caster, glm::vec3 light_dir,
                        float floor_y, int width, int height);

// The map that one frame needs: only what lies inside lo..hi across the light (the casters'
// outlines) casts a shadow, so the map covers that rectangle grown by margin texels, at the
// view's texel size and on its grid, so that shadow edges keep still as casters come and go.
// It is square, of the smallest of sizes (ascending, in texels) that holds the rectangle, the
// largest when none does; the view's map is resolution texels across.
struct ShadowWindow {
    ShadowFit fit;
    int size = 0;
};
ShadowWindow narrow_shadow_fit(const ShadowFit& view, glm::vec2 lo, glm::vec2 hi, int resolution,
                               std::span<const int> sizes, int margin);

// A world box as a window's map sees it: the convex hull of its corners along the light, in
// the map's clip coordinates (-1 to 1 across), grown by margin texels each way. The corners go
// anticlockwise into out; returns how many there are.
int map_outline(const ShadowWindow& window, const Bounds& world, float margin, glm::vec2 out[8]);

// Casters' outlines on a map, as map_outline gives them, with what they were made from.
struct MapOutline {
    glm::vec2 corners[12];
    int count = 0;
    glm::vec2 lo{0}, hi{0};  // the rectangle round it
    float area = 0;
    Bounds bounds;  // round its casters
    MapOutline() = default;
    MapOutline(const ShadowWindow& window, const Bounds& caster, float margin);
};

// Joins outlines that overlap wherever their hull is no larger than the two together: the
// parts of a vehicle, which lie over each other on the map, become one outline, while two
// apart, or two that only touch, stay as they are.
void join_outlines(std::vector<MapOutline>& outlines);

// The convex hull of points (put in order of x on the way), anticlockwise into out, which
// needs room for one more than there are points; returns how many corners it has.
int convex_hull(std::span<glm::vec2> points, glm::vec2* out);

// A polygon's area, positive when its corners go anticlockwise.
float polygon_area(std::span<const glm::vec2> corners);

// A plane as the light's map sees it: the unit plane (y = 0, x and z from -0.5 to 0.5) placed
// by model, onto which shapes on the map are carried along the light. A shadow on a plane
// falls only inside what its casters' outlines cover when carried there.
class PlaneShadow {
public:
    PlaneShadow(const glm::mat4& light_view_proj, const glm::mat4& model, glm::vec3 light_dir);
    // False when the light runs too close along the plane for its shadows to be bounded well.
    bool ok() const { return ok_; }
    // Whether some of a world box lies on the light's side of the plane: only then can its
    // shadow fall on the plane.
    bool before(const Bounds& world) const;
    // A convex outline on the map (clip coordinates, at most 12 corners) where it lands on the
    // plane, cut to the plane's square and a millimetre round it: its corners in the plane's own x
    // and z go into out, in order round it; returns how many, none when it misses the plane.
    int land(std::span<const glm::vec2> outline, glm::vec2 out[16]) const;

private:
    glm::mat4 to_plane_{1};  // world to the plane's own space
    glm::vec3 along_{0};     // the light's direction in the plane's own space
    // From map clip coordinates to the plane's x and z: x' = m * x + offset.
    glm::mat2 m_{1};
    glm::vec2 offset_{0};
    glm::vec2 edge_{0.5f};  // half the square it cuts to, in x and z
    bool ok_ = false;
};

}  // namespace app::render
