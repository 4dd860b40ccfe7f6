// The renderer's geometry: what the camera can see, what the shadow map covers, and what
// stands between the camera and the vehicle.
#include "app/render/view_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <tuple>
#include <vector>

namespace {

using app::render::Bounds;
using app::render::bounds_of_unit;

glm::mat4 placed(glm::vec3 at, glm::vec3 size = glm::vec3(1)) {
    return glm::scale(glm::translate(glm::mat4(1), at), size);
}

TEST(RenderViewMath, TheFrustumKeepsWhatIsAheadAndDropsWhatIsBehindOrAside) {
    // Looking along +z from the origin, as the game's cameras do.
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9, 0.1f, 100.0f);
    const app::render::Frustum f(proj);
    const struct {
        glm::vec3 at;
        bool seen;
    } cases[] = {{{0, 0, 10}, true},   {{0, 0, -10}, false}, {{60, 0, 10}, false},
                 {{0, 0, 150}, false}, {{9, 0, 10}, true},   {{0, 0, 0.5f}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(f.sees(bounds_of_unit(placed(c.at))), c.seen)
            << c.at.x << " " << c.at.y << " " << c.at.z;
}

TEST(RenderViewMath, ARotatedBoxIsBoundedByItsTurnedCorners) {
    const glm::mat4 m = glm::rotate(placed({1, 2, 3}), glm::radians(45.0f), glm::vec3(0, 1, 0)) *
                        glm::scale(glm::mat4(1), glm::vec3(2, 1, 2));
    const Bounds b = bounds_of_unit(m);
    EXPECT_NEAR(b.min.x, 1 - std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.max.z, 3 + std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.max.y - b.min.y, 1, 1e-4f);
}

TEST(RenderViewMath, OnlyWhatTheSegmentCrossesStandsInTheWay) {
    const glm::vec3 eye{0, 5, -10}, vehicle{0, 1, 0};
    EXPECT_TRUE(app::render::segment_hits_unit_box(placed({0, 3, -5}, {4, 4, 1}), eye, vehicle));
    EXPECT_FALSE(app::render::segment_hits_unit_box(placed({6, 3, -5}, {4, 4, 1}), eye, vehicle));
    // Behind the vehicle, or behind the camera, is not in the way.
    EXPECT_FALSE(app::render::segment_hits_unit_box(placed({0, 1, 4}), eye, vehicle));
    EXPECT_FALSE(app::render::segment_hits_unit_box(placed({0, 6, -14}), eye, vehicle));
}

TEST(RenderViewMath, TheShadowMapCoversTheNearViewAndStandsStillAsTheCameraCreeps) {
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, -1, 0.5f));
    auto fit_at = [&](float x) {
        const glm::mat4 cam = glm::translate(glm::mat4(1), glm::vec3(x, 3, 0));
        return app::render::fit_shadow(cam, glm::radians(60.0f), 16.0f / 9, 0.1f, 40, light, 60,
                                       2048);
    };
    const auto f = fit_at(0);
    EXPECT_TRUE(f.covers(bounds_of_unit(placed({0, 0, 20}))));
    EXPECT_TRUE(f.covers(bounds_of_unit(placed({0, 0, 2}))));
    EXPECT_FALSE(f.covers(bounds_of_unit(placed({0, 0, 120}))));
    // A caster up toward the light, above the view, still throws its shadow into it.
    EXPECT_TRUE(f.covers(bounds_of_unit(placed(glm::vec3(0, 0, 20) - light * 30.0f))));
    // Moving a fraction of a texel moves the map by whole texels: its edges stay on the grid.
    const auto g = fit_at(0.001f);
    const float texel = (f.max.x - f.min.x) / 2048;
    const float moved = (g.min.x - f.min.x) / texel;
    EXPECT_NEAR(moved, std::round(moved), 1e-2f);
}

TEST(RenderViewMath, ACasterReachesOnlyTheSurfacesItsShadowFallsOn) {
    // Light from above and behind, down at 45 degrees toward +z: a thing's shadow falls on the
    // ground in front of it.
    const glm::vec3 light = glm::normalize(glm::vec3(0, -1, 1));
    const glm::mat4 cam = glm::translate(glm::mat4(1), glm::vec3(0, 10, -20));
    const auto fit =
        app::render::fit_shadow(cam, glm::radians(60.0f), 16.0f / 9, 0.1f, 45, light, 60, 2048);
    const app::render::ShadowReach reach(fit);
    using Reach = app::render::ShadowReach;
    // A post 4 high: its shadow runs 4 along the ground from its foot toward +z.
    const auto post = reach.shape(bounds_of_unit(placed({0, 2, 0}, {0.4f, 4, 0.4f})));
    auto tile = [&](float x, float z) {
        return reach.shape(bounds_of_unit(placed({x, 0, z}, {1, 0.01f, 1})));
    };
    const struct {
        float x, z;
        bool shaded;
    } cases[] = {
        {0, 3, true},    // inside the shadow
        {0, -3, false},  // behind the post, toward the light
        {0, 7, false},   // past the shadow's end
        {3, 2, false},   // beside it
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reach::may_shade(post, tile(c.x, c.z), 0.05f), c.shaded) << c.x << " " << c.z;
    // A surface wholly nearer the light than the caster is not shaded by it.
    EXPECT_FALSE(Reach::may_shade(tile(0, 3), post, 0.05f));
    // A shape's light-space box is the one the fit gives for the same world box.
    for (const Bounds& b : {bounds_of_unit(placed({0, 2, 0}, {0.4f, 4, 0.4f})),
                            bounds_of_unit(placed({-7, 1, 30}, {12, 2, 0.5f}))}) {
        const Bounds want = fit.in_light(b), got = reach.shape(b).in_light();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got.min[k], want.min[k], 1e-3f);
            EXPECT_NEAR(got.max[k], want.max[k], 1e-3f);
        }
    }

    // With the light coming in at a slant, a long wall along x still lies along the map's x: a
    // narrow band as long as the wall, not a wide diagonal box.
    const glm::vec3 slanted = glm::normalize(glm::vec3(0.6f, -1, 0.8f));
    const auto fit2 =
        app::render::fit_shadow(cam, glm::radians(60.0f), 16.0f / 9, 0.1f, 45, slanted, 60, 2048);
    const Bounds along_x = fit2.in_light(bounds_of_unit(placed({0, 0.6f, 10}, {60, 1.2f, 0.6f})));
    EXPECT_GT(along_x.max.x - along_x.min.x, 50);
    EXPECT_LT(along_x.max.y - along_x.min.y, 1.5f);
    // A wall along z shows as a slanted band. A tile beside the band but inside the band's
    // bounding rectangle on the map is out of its reach.
    const app::render::ShadowReach reach2(fit2);
    const Bounds wall = bounds_of_unit(placed({10, 0.6f, 20}, {0.6f, 1.2f, 60}));
    const Bounds away = bounds_of_unit(placed({2.5f, 0, 5}, {2, 0.01f, 2}));
    const Bounds l = fit2.in_light(wall), a = fit2.in_light(away);
    ASSERT_TRUE(l.min.x <= a.max.x && l.max.x >= a.min.x && l.min.y <= a.max.y &&
                l.max.y >= a.min.y)
        << "the case needs the bounding rectangles to overlap";
    EXPECT_FALSE(Reach::may_shade(reach2.shape(wall), reach2.shape(away), 0.05f));
    EXPECT_TRUE(Reach::may_shade(reach2.shape(wall),
                                 reach2.shape(bounds_of_unit(placed({11, 0, 20}, {2, 0.01f, 2}))),
                                 0.05f));
    // Every direction of the light gives a proper light view, along the world's axes included.
    for (const glm::vec3 d :
         {glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(-1, -1e-3f, 0), glm::vec3(0, 0, 1)}) {
        const auto f = app::render::fit_shadow(cam, glm::radians(60.0f), 16.0f / 9, 0.1f, 45,
                                               glm::normalize(d), 60, 2048);
        const glm::mat3 r(f.view);
        EXPECT_NEAR(glm::determinant(r), 1.0f, 1e-3f) << d.x << " " << d.y << " " << d.z;
        EXPECT_GT(f.max.x - f.min.x, 1) << d.x << " " << d.y << " " << d.z;
    }
}

// A 2048 map's fit to a view a little off the grid, under a slanting light.
app::render::ShadowFit slanted_view() {
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, -1, 0.5f));
    const glm::mat4 cam = glm::translate(glm::mat4(1), glm::vec3(0.37f, 3, 0));
    return app::render::fit_shadow(cam, glm::radians(60.0f), 16.0f / 9, 0.1f, 45, light, 60, 2048);
}

TEST(RenderViewMath, TheMapCoversTheCastersOnTheViewsGridAtTheSmallestSizeThatHoldsThem) {
    const auto view = slanted_view();
    const float texel = (view.max.x - view.min.x) / 2048;
    const int sizes[] = {512, 768, 1024, 1536, 2048};
    const struct {
        float from, across;  // texels from the view's corner, and wide (and high)
        int size;
    } cases[] = {{100.3f, 300, 512},
                 {700.5f, 600, 768},
                 {40, 1000, 1024},
                 {200, 1500, 1536},
                 {-50, 2200, 2048}};
    for (const auto& c : cases) {
        const glm::vec2 lo = glm::vec2(view.min) + glm::vec2(c.from * texel);
        const glm::vec2 hi = lo + glm::vec2(c.across * texel);
        const auto w = app::render::narrow_shadow_fit(view, lo, hi, 2048, sizes, 6);
        EXPECT_EQ(w.size, c.size) << c.across;
        // The same texel size as the view's map, on the same grid.
        EXPECT_NEAR((w.fit.max.x - w.fit.min.x) / static_cast<float>(w.size), texel, texel * 1e-3f);
        const glm::vec2 steps = (glm::vec2(w.fit.min) - glm::vec2(view.min)) / texel;
        EXPECT_NEAR(steps.x, std::round(steps.x), 1e-2f);
        EXPECT_NEAR(steps.y, std::round(steps.y), 1e-2f);
        // What lies within the view keeps the filter's margin inside the map.
        const glm::vec2 in_lo = glm::max(lo - 6.0f * texel, glm::vec2(view.min));
        const glm::vec2 in_hi = glm::min(hi + 6.0f * texel, glm::vec2(view.max));
        EXPECT_LE(w.fit.min.x, in_lo.x + 1e-3f);
        EXPECT_LE(w.fit.min.y, in_lo.y + 1e-3f);
        EXPECT_GE(w.fit.max.x, in_hi.x - 1e-3f);
        EXPECT_GE(w.fit.max.y, in_hi.y - 1e-3f);
        // Depth is the view's, and the projection maps the window's corners to the map's.
        EXPECT_EQ(w.fit.min.z, view.min.z);
        EXPECT_EQ(w.fit.max.z, view.max.z);
        const glm::vec4 corner = w.fit.proj * glm::vec4(w.fit.min.x, w.fit.max.y, view.max.z, 1);
        EXPECT_NEAR(corner.x, -1, 1e-4f);
        EXPECT_NEAR(corner.y, 1, 1e-4f);
        EXPECT_NEAR(corner.z, 1, 1e-4f);
    }
}

TEST(RenderViewMath, ABoxsOutlineOnTheMapHoldsEveryTexelItsDepthIsDrawnInto) {
    const auto view = slanted_view();
    const int sizes[] = {512, 1024, 2048};
    // A window round the part of the view near the eye.
    const glm::vec2 mid = glm::vec2(view.view * glm::vec4(0, 0, 8, 1));
    const float texel = (view.max.x - view.min.x) / 2048;
    const auto w =
        app::render::narrow_shadow_fit(view, mid - 200 * texel, mid + 200 * texel, 2048, sizes, 6);
    ASSERT_EQ(w.size, 512);
    auto on_map = [&](glm::vec3 p) {  // in texels of the window's map
        return (glm::vec2(w.fit.view_proj() * glm::vec4(p, 1)) * 0.5f + 0.5f) * 512.0f;
    };
    const struct {
        const char* name;
        Bounds box;
        float most_of_rect;  // the outline's area against the rectangle round it, at most
    } cases[] = {
        {"a cube", {{-0.5f, 0, 7.5f}, {0.5f, 1, 8.5f}}, 0.95f},
        {"a wall along z, slanted on the map", {{-0.2f, 0, 2}, {0.2f, 1.5f, 14}}, 0.5f},
        {"a kerb along x, on the map's own axis", {{-5, 0, 8}, {5, 0.2f, 8.4f}}, 1.001f},
    };
    for (const auto& c : cases) {
        glm::vec2 o[8];
        const int n = app::render::map_outline(w, c.box, 1, o);
        ASSERT_GE(n, 3) << c.name;
        ASSERT_LE(n, 8) << c.name;
        std::vector<glm::vec2> t;
        for (int i = 0; i < n; ++i) t.push_back((o[i] * 0.5f + 0.5f) * 512.0f);
        auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
        // Convex and anticlockwise, so that a fan from the first corner covers it.
        float area = 0;
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < n; ++i) {
            const glm::vec2 a = t[static_cast<size_t>(i)], b = t[static_cast<size_t>((i + 1) % n)],
                            d = t[static_cast<size_t>((i + 2) % n)];
            EXPECT_GT(cross(b - a, d - b), 0) << c.name;
            area += cross(a, b) * 0.5f;
            lo = glm::min(lo, a);
            hi = glm::max(hi, a);
        }
        // Every corner of the box, and what lies within a texel of it, is inside.
        auto inside = [&](glm::vec2 p) {
            for (int i = 0; i < n; ++i) {
                const glm::vec2 a = t[static_cast<size_t>(i)],
                                b = t[static_cast<size_t>((i + 1) % n)];
                if (cross(b - a, p - a) < 0) return false;
            }
            return true;
        };
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 corner{k & 1 ? c.box.max.x : c.box.min.x,
                                   k & 2 ? c.box.max.y : c.box.min.y,
                                   k & 4 ? c.box.max.z : c.box.min.z};
            for (const glm::vec2 step :
                 {glm::vec2(0.99f, 0), glm::vec2(-0.99f, 0), glm::vec2(0, 0.99f),
                  glm::vec2(0, -0.99f), glm::vec2(0.7f, 0.7f), glm::vec2(-0.7f, -0.7f)})
                EXPECT_TRUE(inside(on_map(corner) + step)) << c.name << " corner " << k;
        }
        // And little else: a slanted wall is a thin band, not the rectangle round it.
        EXPECT_LT(area, c.most_of_rect * (hi.x - lo.x) * (hi.y - lo.y)) << c.name;
    }
}

TEST(RenderViewMath, ShadowsFallOnlyInsideTheirPixelsOnScreen) {
    // The camera 6 up and 12 back, looking down the +z road; 1280 x 720.
    const glm::mat4 cam = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, 6, -12)),
                                      glm::radians(25.0f), glm::vec3(1, 0, 0));
    const glm::mat4 view_proj =
        glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9, 0.1f, 200.0f) * glm::inverse(cam);
    auto pixel = [&](glm::vec3 p) {
        const glm::vec4 c = view_proj * glm::vec4(p, 1);
        return (glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(1280, 720);
    };
    auto inside = [](const app::render::PixelRect& r, glm::vec2 p) {
        return p.x >= static_cast<float>(r.x0) && p.x < static_cast<float>(r.x1) &&
               p.y >= static_cast<float>(r.y0) && p.y < static_cast<float>(r.y1);
    };
    // A post 4 high at x = 3, the light down at 45 degrees toward +x: its shadow lies on the
    // ground from its foot to 4 along +x.
    const glm::vec3 light = glm::normalize(glm::vec3(1, -1, 0));
    const Bounds post = bounds_of_unit(placed({3, 2, 10}, {0.4f, 4, 0.4f}));
    const auto r = app::render::shadow_pixels(view_proj, post, light, 0, 1280, 720);
    ASSERT_FALSE(r.empty());
    EXPECT_TRUE(inside(r, pixel({3, 0, 10})));     // its foot
    EXPECT_TRUE(inside(r, pixel({6.9f, 0, 10})));  // the far end of its shadow
    EXPECT_TRUE(inside(r, pixel({3, 4, 10})));     // its top
    EXPECT_FALSE(inside(r, pixel({-3, 0, 10})));   // toward the light
    EXPECT_FALSE(inside(r, pixel({12, 0, 10})));   // past the end of the shadow
    // A lower floor lengthens the shadow.
    const auto lower = app::render::shadow_pixels(view_proj, post, light, -3, 1280, 720);
    EXPECT_GT(lower.x1, r.x1);
    // A light near level, or a box reaching behind the eye: anywhere.
    const app::render::PixelRect whole{0, 0, 1280, 720};
    const auto level = app::render::shadow_pixels(
        view_proj, post, glm::normalize(glm::vec3(1, -0.05f, 0)), 0, 1280, 720);
    EXPECT_EQ(std::tie(level.x0, level.y0, level.x1, level.y1),
              std::tie(whole.x0, whole.y0, whole.x1, whole.y1));
    // Of a box round the eye, what lies in front fills the window; of one wholly behind it,
    // nothing shows.
    const auto around = app::render::pixels_of(
        view_proj, bounds_of_unit(placed({0, 6, -12}, {4, 4, 4})), 1280, 720);
    EXPECT_EQ(std::tie(around.x0, around.y0, around.x1, around.y1),
              std::tie(whole.x0, whole.y0, whole.x1, whole.y1));
    EXPECT_TRUE(
        app::render::pixels_of(view_proj, bounds_of_unit(placed({0, 6, -20}, {2, 2, 2})), 1280, 720)
            .empty());
    // A box ahead covers the pixels of its corners, cut to the window.
    const auto ahead = app::render::pixels_of(view_proj, post, 1280, 720);
    EXPECT_TRUE(inside(ahead, pixel({3, 2, 10})));
    EXPECT_LE(ahead.x1 - ahead.x0, r.x1 - r.x0);
    EXPECT_TRUE(ahead.meet(app::render::PixelRect{0, 0, 10, 10}).empty());
}

TEST(RenderViewMath, ShadowRectanglesGatherIntoAFewThatDoNotOverlap) {
    using app::render::PixelRect;
    const struct {
        std::vector<PixelRect> in;
        int most, groups;
    } cases[] = {
        {{{0, 0, 10, 10}, {5, 5, 20, 20}, {100, 100, 110, 110}}, 4, 2},  // the first two overlap
        {{{0, 0, 10, 10}, {50, 0, 60, 10}, {100, 0, 110, 10}}, 4, 3},    // apart, room for all
        {{{0, 0, 10, 10}, {12, 0, 22, 10}, {200, 0, 210, 10}}, 2, 2},    // the near pair joins
        {{{0, 0, 10, 10}, {3, 3, 3, 9}, {20, 0, 30, 10}}, 4, 2},         // an empty one goes
        // Two rounds of joining, the cheapest pair first.
        {{{0, 0, 10, 10}, {0, 90, 10, 100}, {40, 40, 50, 50}, {300, 0, 310, 10}}, 2, 2},
    };
    for (const auto& c : cases) {
        std::vector<PixelRect> r = c.in;
        const int n = app::render::group_pixels(r, c.most);
        EXPECT_EQ(n, c.groups);
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) EXPECT_TRUE(r[i].meet(r[j]).empty());
        // Every input lies wholly inside one group.
        for (const PixelRect& in : c.in) {
            if (in.empty()) continue;
            EXPECT_TRUE(
                std::any_of(r.begin(), r.begin() + n,
                            [&](const PixelRect& g) { return g.meet(in).area() == in.area(); }))
                << in.x0 << " " << in.y0;
        }
    }
}

// A window of the slanted view's map round the part of the view near (0, 0, 8).
app::render::ShadowWindow near_window() {
    const auto view = slanted_view();
    const int sizes[] = {512, 1024, 2048};
    const glm::vec2 mid = glm::vec2(view.view * glm::vec4(0, 0, 8, 1));
    const float texel = (view.max.x - view.min.x) / 2048;
    return app::render::narrow_shadow_fit(view, mid - 300 * texel, mid + 300 * texel, 2048, sizes,
                                          6);
}

// Whether the line from p toward the light passes through the box.
bool in_shadow_of(glm::vec3 p, glm::vec3 light, const Bounds& box) {
    float lo = 0, hi = 1e9f;
    for (int a = 0; a < 3; ++a) {
        const float d = -light[a];
        if (std::abs(d) < 1e-9f) {
            if (p[a] < box.min[a] || p[a] > box.max[a]) return false;
            continue;
        }
        float t0 = (box.min[a] - p[a]) / d, t1 = (box.max[a] - p[a]) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    return lo <= hi;
}

TEST(RenderViewMath, ACastersOutlineLandsOnAPlaneWhereverItsShadowFallsAndNowhereElse) {
    const auto w = near_window();
    const glm::vec3 light = glm::normalize(glm::vec3(0.3f, -1, 0.5f));
    const glm::mat4 vp = w.fit.view_proj();
    auto place = [](glm::vec3 at, float turn_y, float tilt_x, glm::vec3 scale) {
        return glm::scale(glm::rotate(glm::rotate(glm::translate(glm::mat4(1), at),
                                                  glm::radians(turn_y), glm::vec3(0, 1, 0)),
                                      glm::radians(tilt_x), glm::vec3(1, 0, 0)),
                          scale);
    };
    const struct {
        const char* name;
        glm::mat4 plane;
        Bounds caster;
        bool cut;  // the shadow reaches past the plane's edge
    } cases[] = {
        {"a cube on the ground",
         place({0, 0, 8}, 0, 0, {20, 1, 20}),
         {{-0.5f, 0, 7.5f}, {0.5f, 1, 8.5f}},
         false},
        {"a post over a tilted, turned ramp",
         place({0, 0.5f, 8}, 35, 20, {8, 1, 8}),
         {{-0.3f, 1.2f, 7.7f}, {0.3f, 2.5f, 8.3f}},
         false},
        {"a mirrored pad",
         place({0.3f, 0, 8.4f}, 0, 0, {-4, 1, 3}),
         {{-0.4f, 0, 7.8f}, {0.4f, 0.6f, 8.2f}},
         false},
        {"a tall block over a small pad",
         place({0.6f, 0, 8.8f}, 0, 0, {1.2f, 1, 1.2f}),
         {{-0.5f, 0, 7.5f}, {0.5f, 1.5f, 8.5f}},
         true},
    };
    for (const auto& c : cases) {
        const app::render::PlaneShadow on(vp, c.plane, light);
        ASSERT_TRUE(on.ok()) << c.name;
        EXPECT_TRUE(on.before(c.caster)) << c.name;
        glm::vec2 outline[8], q[16];
        const int n = app::render::map_outline(w, c.caster, 0, outline);
        const int m = on.land({outline, static_cast<size_t>(n)}, q);
        ASSERT_GE(m, 3) << c.name;
        auto inside = [&](glm::vec2 p) {
            // Either way round: a mirrored plane turns the outline over.
            int pos = 0, neg = 0;
            for (int i = 0; i < m; ++i) {
                const glm::vec2 a = q[i], b = q[(i + 1) % m];
                const float s = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                pos += s > 0;
                neg += s < 0;
            }
            return pos == 0 || neg == 0;
        };
        // A box a centimetre smaller and one a centimetre larger, for the rounding at edges.
        const Bounds smaller{c.caster.min + 0.01f, c.caster.max - 0.01f};
        const Bounds larger{c.caster.min - 0.01f, c.caster.max + 0.01f};
        int shaded = 0, edge_cut = 0;
        for (int i = 0; i <= 80; ++i)
            for (int j = 0; j <= 80; ++j) {
                const glm::vec2 at(-0.5f + i / 80.0f, -0.5f + j / 80.0f);
                const glm::vec3 p = glm::vec3(c.plane * glm::vec4(at.x, 0, at.y, 1));
                if (in_shadow_of(p, light, smaller)) {
                    ++shaded;
                    EXPECT_TRUE(inside(at))
                        << c.name << " misses a shaded point " << at.x << ", " << at.y;
                    if (i == 0 || j == 0 || i == 80 || j == 80) ++edge_cut;
                } else if (!in_shadow_of(p, light, larger)) {
                    EXPECT_FALSE(inside(at))
                        << c.name << " covers a lit point " << at.x << ", " << at.y;
                }
            }
        EXPECT_GT(shaded, 20) << c.name;
        EXPECT_EQ(edge_cut > 0, c.cut) << c.name;
        // Never past the plane's edges but for a millimetre.
        const glm::vec2 half = 0.5f + 0.0011f / glm::vec2(glm::length(glm::vec3(c.plane[0])),
                                                          glm::length(glm::vec3(c.plane[2])));
        for (int i = 0; i < m; ++i) {
            EXPECT_LE(std::abs(q[i].x), half.x) << c.name;
            EXPECT_LE(std::abs(q[i].y), half.y) << c.name;
        }
    }
    // A box under the ground casts nothing on it, and a plane the light runs along is left be.
    const app::render::PlaneShadow ground(vp, place({0, 0, 8}, 0, 0, {20, 1, 20}), light);
    EXPECT_FALSE(ground.before({{-0.5f, -2, 7.5f}, {0.5f, -1, 8.5f}}));
    const glm::vec3 across = glm::normalize(glm::cross(light, glm::vec3(1, 0, 0)));
    glm::mat4 wall(1);
    wall[0] = glm::vec4(5, 0, 0, 0);
    wall[1] = glm::vec4(across, 0);
    wall[2] = glm::vec4(glm::normalize(glm::cross(glm::vec3(1, 0, 0), across)) * 5.0f, 0);
    wall[3] = glm::vec4(0, 1, 8, 1);
    EXPECT_FALSE(app::render::PlaneShadow(vp, wall, light).ok());
}

TEST(RenderViewMath, OutlinesThatLieOverEachOtherJoinAndThoseApartStayApart) {
    const auto w = near_window();
    auto outlines = [&](std::initializer_list<Bounds> boxes) {
        std::vector<app::render::MapOutline> out;
        for (const Bounds& b : boxes) out.emplace_back(w, b, 1);
        return out;
    };
    // A body and the cab on top of it: the cab's outline lies inside the body's.
    auto body = outlines({{{-1, 0, 7}, {1, 1, 9}}, {{-0.5f, 1, 7.5f}, {0.5f, 2, 8.5f}}});
    const auto parts = body;
    app::render::join_outlines(body);
    ASSERT_EQ(body.size(), 1u);
    // The joined outline holds every corner of both.
    for (const auto& p : parts)
        for (int i = 0; i < p.count; ++i) {
            const glm::vec2 c = p.corners[i];
            for (int k = 0; k < body[0].count; ++k) {
                const glm::vec2 a = body[0].corners[k],
                                b = body[0].corners[(k + 1) % body[0].count];
                EXPECT_GE((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), -1e-6f);
            }
        }
    EXPECT_EQ(body[0].bounds.max.y, 2);
    // Two crates far apart, and two that only overlap at a corner, stay two.
    auto apart = outlines({{{-3, 0, 5}, {-2, 1, 6}}, {{2, 0, 10}, {3, 1, 11}}});
    app::render::join_outlines(apart);
    EXPECT_EQ(apart.size(), 2u);
    auto corner =
        outlines({{{-2, 0, 6}, {0, 0.2f, 8}}, {{-0.05f, 0, 7.95f}, {1.95f, 0.2f, 9.95f}}});
    app::render::join_outlines(corner);
    EXPECT_EQ(corner.size(), 2u);
}

}  // namespace
