#include "app/render/view_math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace app::render {

Bounds bounds_of_unit(const glm::mat4& model) {
    const glm::vec3 c(model[3]);
    // Half of each column's absolute value is how far the unit box reaches along that axis.
    const glm::vec3 e = 0.5f * (glm::abs(glm::vec3(model[0])) + glm::abs(glm::vec3(model[1])) +
                                glm::abs(glm::vec3(model[2])));
    return {c - e, c + e};
}

Frustum::Frustum(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
}

bool Frustum::sees(const Bounds& b) const {
    const glm::vec3 c = b.center(), e = b.extent();
    for (const auto& p : planes) {
        const glm::vec3 n(p);
        const float r = glm::dot(e, glm::abs(n));
        if (glm::dot(n, c) + p.w < -r) return false;
    }
    return true;
}

bool segment_hits_unit_box(const glm::mat4& model, glm::vec3 a, glm::vec3 b) {
    if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return false;
    const glm::mat4 inv = glm::inverse(model);
    const glm::vec3 p = glm::vec3(inv * glm::vec4(a, 1)), q = glm::vec3(inv * glm::vec4(b, 1));
    const glm::vec3 d = q - p;
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-9f) {
            if (p[i] < -0.5f || p[i] > 0.5f) return false;
            continue;
        }
        float u = (-0.5f - p[i]) / d[i], v = (0.5f - p[i]) / d[i];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

Bounds ShadowFit::in_light(const Bounds& world) const {
    // The light's view is a rotation and a shift, so the box's corners bound it there too.
    const glm::vec3 c = glm::vec3(view * glm::vec4(world.center(), 1));
    const glm::mat3 r(view);
    const glm::vec3 e = world.extent();
    const glm::vec3 le = glm::abs(r[0]) * e.x + glm::abs(r[1]) * e.y + glm::abs(r[2]) * e.z;
    return {c - le, c + le};
}

bool ShadowFit::covers(const Bounds& world) const {
    const Bounds l = in_light(world);
    return l.max.x >= min.x && l.min.x <= max.x && l.max.y >= min.y && l.min.y <= max.y &&
           l.max.z >= min.z && l.min.z <= max.z;
}

ShadowReach::ShadowReach(const ShadowFit& fit) : fit_(fit) {
    const glm::mat3 r(fit.view);
    glm::vec2 world_axes[3];  // the world's x, y and z on the map
    glm::vec2 axes[5] = {{1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        world_axes[i] = glm::vec2(r[i]);
        const glm::vec2 normal(-world_axes[i].y, world_axes[i].x);
        const float length = glm::length(normal);
        // A world axis along the light shows as a point and separates nothing; the map's own
        // axes stand in.
        axes[2 + i] = length > 1e-4f ? normal / length : axes[i % 2];
    }
    for (int k = 0; k < 5; ++k) {
        axes_[k] = axes[k];
        for (int i = 0; i < 3; ++i) reach_[k][i] = std::abs(glm::dot(world_axes[i], axes[k]));
    }
}

ShadowReach::Shape ShadowReach::shape(const Bounds& world) const {
    Shape s{};
    const Bounds l = fit_.in_light(world);
    const glm::vec2 c(l.center());
    const glm::vec3 e = world.extent();
    for (int k = 0; k < 5; ++k) {
        s.mid[k] = glm::dot(c, axes_[k]);
        s.half[k] = e.x * reach_[k][0] + e.y * reach_[k][1] + e.z * reach_[k][2];
    }
    s.near_z = l.min.z;
    s.far_z = l.max.z;
    return s;
}

bool ShadowReach::may_shade(const Shape& caster, const Shape& receiver, float margin) {
    if (caster.near_z > receiver.far_z) return false;
    for (int k = 0; k < 5; ++k)
        if (std::abs(caster.mid[k] - receiver.mid[k]) > caster.half[k] + receiver.half[k] + margin)
            return false;
    return true;
}

ShadowFit fit_shadow(const glm::mat4& cam_world, float fov_y, float aspect, float near_plane,
                     float distance, glm::vec3 light_dir, float reach, int resolution) {
    const glm::vec3 dir = glm::normalize(light_dir);
    // The map's x runs along the world's x as the light sees it, so that walls and kerbs laid
    // along the world's axes cover narrow bands of the map rather than wide diagonal boxes.
    glm::vec3 across = glm::vec3(1, 0, 0) - dir.x * dir;
    if (glm::dot(across, across) < 1e-4f) across = glm::vec3(0, 0, 1) - dir.z * dir;
    const glm::vec3 up = glm::cross(dir, glm::normalize(across));
    ShadowFit f;
    // Light space: x and y across the map, z along the light (left-handed, like the camera).
    f.view = glm::lookAtLH(glm::vec3(0), dir, up);

    const float ty = std::tan(fov_y * 0.5f), tx = ty * aspect;
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (float z : {near_plane, distance})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const glm::vec4 corner(sx * tx * z, sy * ty * z, z, 1);
                const glm::vec3 l = glm::vec3(f.view * (cam_world * corner));
                lo = glm::min(lo, l);
                hi = glm::max(hi, l);
            }
    // A square map whose size does not change as the view turns keeps the texel size fixed.
    const float side = glm::length(glm::vec3(tx * distance, ty * distance, distance) -
                                   glm::vec3(-tx * near_plane, -ty * near_plane, near_plane));
    const float span = std::max({side, hi.x - lo.x, hi.y - lo.y});
    const float texel = span / static_cast<float>(std::max(resolution, 1));
    glm::vec2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    mid = glm::floor(mid / texel) * texel;
    f.min = {mid.x - span * 0.5f, mid.y - span * 0.5f, lo.z - reach};
    f.max = {mid.x + span * 0.5f, mid.y + span * 0.5f, hi.z};
    f.proj = glm::orthoLH_NO(f.min.x, f.max.x, f.min.y, f.max.y, f.min.z, f.max.z);
    return f;
}

ShadowWindow narrow_shadow_fit(const ShadowFit& view, glm::vec2 lo, glm::vec2 hi, int resolution,
                               std::span<const int> sizes, int margin) {
    const glm::vec2 view_lo(view.min), view_hi(view.max);
    const glm::vec2 texel = (view_hi - view_lo) / static_cast<float>(std::max(resolution, 1));
    const glm::vec2 m = texel * static_cast<float>(margin);
    lo = glm::clamp(lo - m, view_lo, view_hi);
    hi = glm::clamp(hi + m, view_lo, view_hi);
    // Whole texels from the view's corner, which is itself on the grid.
    const glm::vec2 start = view_lo + glm::floor((lo - view_lo) / texel) * texel;
    const glm::vec2 need = glm::ceil((hi - start) / texel);
    const int wanted = static_cast<int>(std::max(need.x, need.y));
    ShadowWindow w;
    w.size = sizes.empty() ? resolution : sizes.back();
    for (int s : sizes)
        if (s >= wanted) {
            w.size = s;
            break;
        }
    const glm::vec2 end = start + texel * static_cast<float>(w.size);
    w.fit = view;
    w.fit.min = {start, view.min.z};
    w.fit.max = {end, view.max.z};
    w.fit.proj = glm::orthoLH_NO(start.x, end.x, start.y, end.y, view.min.z, view.max.z);
    return w;
}

int map_outline(const ShadowWindow& window, const Bounds& world, float margin, glm::vec2 out[8]) {
    // Grown by the margin along every world axis, the box's outline grows by at least that much
    // each way.
    const float grow =
        margin * (window.fit.max.x - window.fit.min.x) / static_cast<float>(window.size);
    const glm::mat4 to_map = window.fit.view_proj();
    glm::vec2 p[8];
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c{i & 1 ? world.max.x + grow : world.min.x - grow,
                          i & 2 ? world.max.y + grow : world.min.y - grow,
                          i & 4 ? world.max.z + grow : world.min.z - grow};
        p[i] = glm::vec2(to_map * glm::vec4(c, 1));
    }
    glm::vec2 hull[9];
    const int n = convex_hull(p, hull);
    std::copy(hull, hull + n, out);
    return n;
}

int convex_hull(std::span<glm::vec2> points, glm::vec2* out) {
    const int count = static_cast<int>(points.size());
    if (count < 3) {
        std::copy(points.begin(), points.end(), out);
        return count;
    }
    // A lower chain and an upper one over the points in order of x.
    std::sort(points.begin(), points.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    int n = 0;
    for (int i = 0; i < count; ++i) {
        while (n >= 2 && turn(out[n - 2], out[n - 1], points[i]) <= 0) --n;
        out[n++] = points[i];
    }
    for (int i = count - 2, lower = n + 1; i >= 0; --i) {
        while (n >= lower && turn(out[n - 2], out[n - 1], points[i]) <= 0) --n;
        out[n++] = points[i];
    }
    return n - 1;  // the last is the first again
}

MapOutline::MapOutline(const ShadowWindow& window, const Bounds& caster, float margin)
    : count(map_outline(window, caster, margin, corners)), bounds(caster) {
    lo = hi = corners[0];
    for (int i = 1; i < count; ++i) {
        lo = glm::min(lo, corners[i]);
        hi = glm::max(hi, corners[i]);
    }
    area = polygon_area({corners, static_cast<size_t>(count)});
}

void join_outlines(std::vector<MapOutline>& outlines) {
    // One inside the other is taken in as it is.
    auto holds = [](const MapOutline& a, const MapOutline& b) {
        if (glm::any(glm::lessThan(b.lo, a.lo)) || glm::any(glm::lessThan(a.hi, b.hi)))
            return false;
        for (int k = 0; k < a.count; ++k) {
            const glm::vec2 p = a.corners[k], e = a.corners[(k + 1) % a.count] - p;
            for (int i = 0; i < b.count; ++i) {
                const glm::vec2 d = b.corners[i] - p;
                if (e.x * d.y - e.y * d.x < 0) return false;
            }
        }
        return true;
    };
    // The largest first, so that the parts inside them go in without a new hull.
    std::sort(outlines.begin(), outlines.end(),
              [](const MapOutline& a, const MapOutline& b) { return a.area > b.area; });
    for (size_t i = 0; i < outlines.size(); ++i)
        for (size_t j = i + 1; j < outlines.size();) {
            MapOutline& a = outlines[i];
            const MapOutline& b = outlines[j];
            if (glm::any(glm::lessThan(a.hi, b.lo)) || glm::any(glm::lessThan(b.hi, a.lo))) {
                ++j;
                continue;
            }
            if (holds(a, b)) {
                a.bounds.grow(b.bounds);
                outlines.erase(outlines.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            glm::vec2 points[24], hull[25];
            std::copy_n(a.corners, a.count, points);
            std::copy_n(b.corners, b.count, points + a.count);
            const int n = convex_hull({points, static_cast<size_t>(a.count + b.count)}, hull);
            const float area = polygon_area({hull, static_cast<size_t>(n)});
            if (n > 12 || area > a.area + b.area) {
                ++j;
                continue;
            }
            std::copy_n(hull, n, a.corners);
            a.count = n;
            a.bounds.grow(b.bounds);
            a.area = area;
            a.lo = glm::min(a.lo, b.lo);
            a.hi = glm::max(a.hi, b.hi);
            outlines.erase(outlines.begin() + static_cast<std::ptrdiff_t>(j));
            j = i + 1;  // grown, it may now take in one it passed
        }
}

float polygon_area(std::span<const glm::vec2> corners) {
    float twice = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const glm::vec2 p = corners[i], q = corners[(i + 1) % corners.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return 0.5f * twice;
}

namespace {

// Grows lo..hi by where a convex body with these corners lands on screen. Where it reaches
// behind the eye it is cut at a plane just in front of it: the cut's corners lie on the lines
// between a corner in front and one behind, so those lines' crossings bound it.
void grow_pixels(const glm::mat4& view_proj, std::span<const glm::vec3> points, glm::vec2& lo,
                 glm::vec2& hi) {
    constexpr float kCut = 1e-2f;
    glm::vec4 clip[16];
    const size_t n = std::min(points.size(), std::size(clip));
    for (size_t i = 0; i < n; ++i) clip[i] = view_proj * glm::vec4(points[i], 1);
    auto add = [&](const glm::vec4& c) {
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    };
    for (size_t i = 0; i < n; ++i) {
        if (clip[i].w >= kCut) {
            add(clip[i]);
            continue;
        }
        for (size_t j = 0; j < n; ++j)
            if (clip[j].w >= kCut)
                add(glm::mix(clip[i], clip[j], (kCut - clip[i].w) / (clip[j].w - clip[i].w)));
    }
}

PixelRect to_pixels(glm::vec2 lo, glm::vec2 hi, int width, int height) {
    const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
    const glm::vec2 a = glm::clamp((lo * 0.5f + 0.5f) * size, glm::vec2(0), size);
    const glm::vec2 b = glm::clamp((hi * 0.5f + 0.5f) * size, glm::vec2(0), size);
    return {static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
            static_cast<int>(std::ceil(b.x)), static_cast<int>(std::ceil(b.y))};
}

void corners_of(const Bounds& b, glm::vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = {i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
}

}  // namespace

PixelRect pixels_of(const glm::mat4& view_proj, const Bounds& world, int width, int height) {
    glm::vec3 c[8];
    corners_of(world, c);
    glm::vec2 lo(1e30f), hi(-1e30f);
    grow_pixels(view_proj, c, lo, hi);
    return to_pixels(lo, hi, width, height);
}

PixelRect shadow_pixels(const glm::mat4& view_proj, const Bounds& caster, glm::vec3 light_dir,
                        float floor_y, int width, int height) {
    const glm::vec3 dir = glm::normalize(light_dir);
    // A light near level throws shadows too long to bound usefully.
    if (dir.y > -0.1f) return {0, 0, width, height};
    glm::vec3 c[16];
    corners_of(caster, c);
    // Each corner's shadow on the lowest receiving height; the prism between holds every point
    // the box's shadow can land on.
    for (int i = 0; i < 8; ++i) c[8 + i] = c[i] + dir * (std::min(floor_y - c[i].y, 0.0f) / dir.y);
    glm::vec2 lo(1e30f), hi(-1e30f);
    grow_pixels(view_proj, c, lo, hi);
    return to_pixels(lo, hi, width, height);
}

int group_pixels(std::span<PixelRect> rects, int most) {
    int n = 0;
    for (const PixelRect& r : rects)
        if (!r.empty()) rects[n++] = r;
    // Joins overlapping ones until none overlap: a grown rectangle may meet one it had passed.
    auto settle = [&] {
        for (bool again = true; again;) {
            again = false;
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n;) {
                    if (rects[i].meet(rects[j]).empty()) {
                        ++j;
                        continue;
                    }
                    rects[i] = rects[i].join(rects[j]);
                    rects[j] = rects[--n];
                    again = true;
                }
        }
    };
    settle();
    while (n > std::max(most, 1)) {
        int bi = 0, bj = 1;
        long best = -1;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const long added =
                    rects[i].join(rects[j]).area() - rects[i].area() - rects[j].area();
                if (best < 0 || added < best) best = added, bi = i, bj = j;
            }
        rects[bi] = rects[bi].join(rects[bj]);
        rects[bj] = rects[--n];
        settle();
    }
    return n;
}

PlaneShadow::PlaneShadow(const glm::mat4& light_view_proj, const glm::mat4& model,
                         glm::vec3 light_dir) {
    const glm::vec3 up = glm::transpose(glm::inverse(glm::mat3(model))) * glm::vec3(0, 1, 0);
    const glm::vec3 dir = glm::normalize(light_dir);
    ok_ = std::abs(glm::dot(glm::normalize(up), dir)) > 0.2f;
    if (!ok_) return;
    to_plane_ = glm::inverse(model);
    // A millimetre past the plane's edges, so that the pixels on them fall inside whatever
    // way their rounding goes.
    edge_ = 0.5f +
            0.001f / glm::vec2(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[2])));
    along_ = glm::mat3(to_plane_) * dir;
    // A point of the map is a line along the light; where the line meets the plane.
    const glm::mat4 from_map = glm::inverse(light_view_proj);
    auto land_point = [&](glm::vec2 p) {
        const glm::vec3 c = glm::vec3(to_plane_ * (from_map * glm::vec4(p, 0, 1)));
        const glm::vec3 q = c - along_ * (c.y / along_.y);
        return glm::vec2(q.x, q.z);
    };
    offset_ = land_point({0, 0});
    m_ = glm::mat2(land_point({1, 0}) - offset_, land_point({0, 1}) - offset_);
}

bool PlaneShadow::before(const Bounds& world) const {
    // A corner shades the plane when the light, going on from it, reaches the plane.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c{i & 1 ? world.max.x : world.min.x, i & 2 ? world.max.y : world.min.y,
                          i & 4 ? world.max.z : world.min.z};
        if (-glm::vec3(to_plane_ * glm::vec4(c, 1)).y / along_.y > 0) return true;
    }
    return false;
}

int PlaneShadow::land(std::span<const glm::vec2> outline, glm::vec2 out[16]) const {
    // Each cut adds at most one corner.
    glm::vec2 a[16], b[16];
    int n = 0;
    for (const glm::vec2 p : outline.first(std::min<size_t>(outline.size(), 12)))
        a[n++] = m_ * p + offset_;
    // Cut by each side of the square in turn: x from the left, x from the right, then z.
    glm::vec2* from = a;
    glm::vec2* to = b;
    for (int side = 0; side < 4 && n > 0; ++side) {
        const int axis = side / 2;
        const float sign = side % 2 == 0 ? 1.0f : -1.0f;
        auto inside = [&](glm::vec2 p) { return sign * p[axis] + edge_[axis]; };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const glm::vec2 p = from[i], q = from[(i + 1) % n];
            const float dp = inside(p), dq = inside(q);
            if (dp >= 0) to[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                to[m] = p + (q - p) * (dp / (dp - dq));
                to[m++][axis] = -sign * edge_[axis];  // on the side exactly
            }
        }
        n = m;
        std::swap(from, to);
    }
    if (n < 3) return 0;
    std::copy(from, from + n, out);
    return n;
}

}  // namespace app::render
