// The renderer's geometry: what the camera can see, what the shadow map covers, and what
// stands between the camera and the vehicle.
#include "app/render/view_math.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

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

}  // namespace
