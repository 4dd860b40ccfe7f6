// The menu, a garage and each mode's first level, drawn offscreen at 1280x720 and checked from the
// pixels and the layout as a player would look at them: the vehicle in the middle of the picture,
// its shadow darker than the lit ground beside it, HUD buttons clear of each other, and the HUD
// inside the screen's safe area. The pictures are written under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../support/harness.h"
#include "app/gl_window.h"
#include "app/render/gl.h"
#include "app/render/png.h"
#include "app/render/renderer.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"

#ifndef SITEWORK_BINARY_DIR
#define SITEWORK_BINARY_DIR "."
#endif

namespace {

using platform::Rect;

constexpr int kW = 1280, kH = 720;

struct Shot {
    const char* scene;
    const char* script;  // from the start of the run
    bool vehicle;        // a driven vehicle is in view
};

const Shot kShots[] = {
    {"mainmenu", "", false},
    {"GarageLoader", "", false},
    {"gameplayForklift", "0.5 click instructionok\n1.0 drive 1 0\n", true},
    {"gameplayLoader", "0.5 click InstructionOK\n1.0 drive 1 0\n", true},
    {"gameplayExcvator", "0.5 click InstructionOK\n1.0 drive 1 0\n", true},
};

// The GL context lives for the whole test program: drivers keep state until the process ends.
app::OffscreenGl* context() {
    static auto* gl = new app::OffscreenGl;
    return gl;
}

using Pixels = std::vector<uint8_t>;  // RGBA, top row first

float luma(const Pixels& p, size_t i) {
    return 0.299f * p[i * 4] + 0.587f * p[i * 4 + 1] + 0.114f * p[i * 4 + 2];
}

class Screens : public testing::TestWithParam<Shot> {
protected:
    void SetUp() override {
        if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
        std::string error;
        ASSERT_TRUE(fb_.create(kW, kH, error)) << error;
        ASSERT_TRUE(renderer_.init(error)) << error;
        h_.load(GetParam().scene);
        if (*GetParam().script)
            h_.script(GetParam().script, 1.5);
        else
            h_.seconds(1);
    }
    Pixels draw() {
        fb_.bind();
        renderer_.draw(h_.engine(), kW, kH, nullptr);
        Pixels p = fb_.read_rgba();
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        return p;
    }
    // The shown UI rectangles that hold a button, in screen pixels.
    std::vector<std::pair<std::string, Rect>> buttons() {
        std::vector<std::pair<std::string, Rect>> out;
        h_.scene().for_each_object([&](platform::GameObject* o) {
            if (!o->is_ui() || !o->active_in_hierarchy()) return;
            auto* b = o->find_component<platform::Button>();
            auto* rt = o->find_component<platform::RectTransform>();
            if (b && rt && b->enabled())
                out.emplace_back(o->name(), h_.engine().ui().screen_rect(*rt));
        });
        return out;
    }
    sw_test::Harness h_;
    app::render::Framebuffer fb_;
    app::render::Renderer renderer_;
};

TEST_P(Screens, LookRight) {
    const Pixels shot = draw();
    const std::filesystem::path dir = std::filesystem::path(SITEWORK_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / (std::string(GetParam().scene) + ".png")).string();
    std::string error;
    ASSERT_TRUE(app::render::write_png(file, kW, kH, shot, error)) << error;
    std::printf("screenshot: %s\n", file.c_str());

    // HUD buttons never cover each other (a button inside another one is part of it).
    const auto b = buttons();
    for (size_t i = 0; i < b.size(); ++i)
        for (size_t j = i + 1; j < b.size(); ++j) {
            const Rect &p = b[i].second, &q = b[j].second;
            const bool inside = (p.min.x >= q.min.x && p.max.x <= q.max.x && p.min.y >= q.min.y &&
                                 p.max.y <= q.max.y) ||
                                (q.min.x >= p.min.x && q.max.x <= p.max.x && q.min.y >= p.min.y &&
                                 q.max.y <= p.max.y);
            const bool overlap =
                p.min.x < q.max.x && q.min.x < p.max.x && p.min.y < q.max.y && q.min.y < p.max.y;
            EXPECT_FALSE(overlap && !inside) << b[i].first << " and " << b[j].first;
        }
    // Every button stays inside the safe area: the screen less a margin of 2% of its short side.
    const float m = 0.02f * kH;
    for (const auto& [name, r] : b)
        EXPECT_TRUE(r.min.x >= m && r.min.y >= m && r.max.x <= kW - m && r.max.y <= kH - m)
            << name << " reaches outside the safe area";

    if (!GetParam().vehicle) return;
    const platform::ObjectRef vehicle = h_.engine().vehicles().active_vehicle().object();
    ASSERT_TRUE(vehicle);
    // The vehicle's pixels: what changes when it is left out.
    std::vector<platform::Behaviour*> parts;
    h_.scene().for_each_object([&](platform::GameObject* o) {
        for (const platform::GameObject* p = o; p; p = p->parent())
            if (p == vehicle.ptr()) {
                for (auto& c : o->components())
                    if (dynamic_cast<platform::MeshRenderer*>(c.get()) ||
                        dynamic_cast<platform::ModelRenderer*>(c.get()))
                        parts.push_back(c.get());
                break;
            }
    });
    for (auto* mr : parts) mr->set_enabled(false);
    const Pixels without = draw();
    for (auto* mr : parts) mr->set_enabled(true);
    double sx = 0, sy = 0;
    long n = 0;
    int x0 = kW, y0 = kH, x1 = 0, y1 = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y * kW + x);
            if (std::abs(luma(shot, i) - luma(without, i)) < 12) continue;
            sx += x, sy += y, ++n;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    ASSERT_GT(n, 2000) << "the vehicle is hardly visible";
    EXPECT_GT(sx / n, kW / 3.0) << "the vehicle is left of the middle third";
    EXPECT_LT(sx / n, kW * 2 / 3.0) << "the vehicle is right of the middle third";
    EXPECT_GT(sy / n, kH / 3.0) << "the vehicle is above the middle third";
    EXPECT_LT(sy / n, kH * 2 / 3.0) << "the vehicle is below the middle third";

    // Its shadow: near the vehicle, pixels the shadow map darkens well below the same ground lit.
    renderer_.settings().shadows = false;
    const Pixels unshadowed = draw();
    renderer_.settings().shadows = true;
    const int gx = (x1 - x0) / 2, gy = (y1 - y0) / 2;
    long dark = 0;
    double lit_sum = 0, shade_sum = 0;
    for (int y = std::max(0, y0 - gy); y < std::min(kH, y1 + gy); ++y)
        for (int x = std::max(0, x0 - gx); x < std::min(kW, x1 + gx); ++x) {
            const size_t i = static_cast<size_t>(y * kW + x);
            // Ground, not the vehicle itself.
            if (std::abs(luma(shot, i) - luma(without, i)) >= 12 &&
                std::abs(luma(unshadowed, i) - luma(without, i)) >= 12)
                continue;
            if (luma(unshadowed, i) - luma(shot, i) < 10) continue;
            ++dark;
            lit_sum += luma(unshadowed, i);
            shade_sum += luma(shot, i);
        }
    EXPECT_GT(dark, 500) << "no shadow near the vehicle";
    if (dark > 0) {
        EXPECT_LT(shade_sum / dark, 0.8 * lit_sum / dark) << "the shadow is too faint";
    }
}

// Surfaces no caster's shadow reaches are drawn without looking in the shadow map, and the
// picture is the one drawn when every surface looks.
TEST_P(Screens, ShadowLookupsOnlyWhereCastersReach) {
    if (!GetParam().vehicle) GTEST_SKIP() << "no level in view";
    const Pixels chosen = draw();
    const int receivers = renderer_.stats().receivers;
    renderer_.settings().choose_receivers = false;
    const Pixels every = draw();
    const int everything = renderer_.stats().receivers;
    renderer_.settings().choose_receivers = true;
    EXPECT_GT(receivers, 0) << "the ground beside the vehicle gets no shadow";
    EXPECT_LT(receivers, everything) << "every surface looks in the shadow map";
    ASSERT_EQ(chosen.size(), every.size());
    int worst = 0;
    long differ = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const int d = std::abs(int(chosen[i]) - int(every[i]));
        worst = std::max(worst, d);
        differ += d != 0;
    }
    EXPECT_EQ(worst, 0) << differ << " channel values differ";
}

INSTANTIATE_TEST_SUITE_P(MenuAndFirstLevels, Screens, testing::ValuesIn(kShots),
                         [](const testing::TestParamInfo<Shot>& i) {
                             return std::string(i.param.scene);
                         });

}  // namespace

// The shadow map is cleared only where the last map drew and where the next one will draw. A
// map kept through a drive, with the view and the casters moving across it every frame, shows
// what a map drawn once at the end shows.
TEST(ShadowMapAcrossFrames, AKeptMapShowsWhatAFreshOneShows) {
    if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
    std::string error;
    app::render::Framebuffer fb;
    ASSERT_TRUE(fb.create(kW, kH, error)) << error;
    sw_test::Harness h;
    auto draw = [&](app::render::Renderer& r) {
        fb.bind();
        r.draw(h.engine(), kW, kH, nullptr);
        Pixels p = fb.read_rgba();
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        return p;
    };
    h.load("gameplayForklift");
    ASSERT_TRUE(h.runner().load_script(
        "0.5 click instructionok\n1.0 drive 1 0.7\n3.5 drive 1 -0.7\n5.0 drive 0 0\n", error))
        << error;
    app::render::Renderer kept;
    ASSERT_TRUE(kept.init(error)) << error;
    // Drawn every tenth of a second through the drive, then standing until all is still.
    for (int i = 0; i < 90; ++i) {
        h.seconds(0.1);
        draw(kept);
    }
    const Pixels a = draw(kept), b = draw(kept);
    ASSERT_EQ(a, b) << "the view has not come to rest";
    app::render::Renderer fresh;
    ASSERT_TRUE(fresh.init(error)) << error;
    const Pixels c = draw(fresh);
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        if (a[i] != c[i] || a[i + 1] != c[i + 1] || a[i + 2] != c[i + 2]) ++differ;
    EXPECT_EQ(differ, 0u) << "pixels that differ from a map drawn once";
}

// On a target with a stencil buffer, the ground is drawn in the shadowed shader only on patches
// where the casters' outlines land on it; without one, wherever a shadow may fall on screen.
// Both show the same shadows: only a pixel here and there where the ground meets a box or a pile
// may go the other way in depth.
TEST(ShadowsOnTheGround, PatchesShowWhatTheWholeShadowedViewShows) {
    if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
    const struct {
        const char* scene;
        const char* script;
    } cases[] = {
        {"gameplayForklift", "0.5 click instructionok\n1.0 drive 1 0.5\n3.0 drive 0 0\n"},
        {"gameplayExcvator", "0.5 click InstructionOK\n1.0 drive 1 0\n2.0 drive 0 0\n"},
    };
    for (const auto& c : cases) {
        sw_test::Harness h;
        h.load(c.scene);
        h.script(c.script, 4);
        auto draw = [&](bool stencil, int& patches) {
            std::string error;
            app::render::Framebuffer fb;
            EXPECT_TRUE(fb.create(kW, kH, error, stencil)) << error;
            app::render::Renderer r;
            EXPECT_TRUE(r.init(error)) << error;
            fb.bind();
            r.draw(h.engine(), kW, kH, nullptr);
            patches = r.stats().patches;
            Pixels p = fb.read_rgba();
            gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
            return p;
        };
        int with_patches = 0, without_patches = 0;
        const Pixels patched = draw(true, with_patches), plain = draw(false, without_patches);
        EXPECT_GT(with_patches, 0) << c.scene;
        EXPECT_EQ(without_patches, 0) << c.scene;
        size_t differ = 0;
        for (size_t i = 0; i < patched.size(); i += 4) {
            int most = 0;
            for (size_t k = 0; k < 3; ++k)
                most = std::max(most, std::abs(patched[i + k] - plain[i + k]));
            if (most > 24) ++differ;
        }
        EXPECT_LE(differ, 12u) << c.scene << ": pixels that differ";
    }
}

// On a slow machine the world is drawn at a lower resolution and stretched over the screen; the
// HUD over it is drawn at full resolution. At half the resolution the world looks as it does at
// full, block for block, and the briefing panel over it is the same, pixel for pixel.
TEST(ScaledView, TheWorldAtHalfTheResolutionAndTheHudAtFull) {
    if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
    std::string error;
    app::render::Framebuffer fb;
    ASSERT_TRUE(fb.create(kW, kH, error)) << error;
    app::render::Renderer r;
    ASSERT_TRUE(r.init(error)) << error;
    sw_test::Harness h;
    h.load("gameplayForklift");
    h.seconds(1);  // the briefing shows over the level
    auto draw = [&](float scale) {
        r.settings().view_scale = scale;
        fb.bind();
        r.draw(h.engine(), kW, kH, nullptr);
        Pixels p = fb.read_rgba();
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        return p;
    };
    const Pixels full = draw(1);
    EXPECT_FLOAT_EQ(r.stats().view_scale, 1);
    const Pixels half = draw(0.5f);
    EXPECT_FLOAT_EQ(r.stats().view_scale, 0.5f);
    EXPECT_NE(full, half) << "the world was drawn at another resolution";

    // The briefing's panel, well inside its edges, in rows from the top.
    platform::GameObject* box = nullptr;
    h.scene().for_each_object([&](platform::GameObject* o) {
        if (o->name() == "box" && o->active_in_hierarchy()) box = o;
    });
    ASSERT_NE(box, nullptr);
    const Rect panel = h.engine().ui().screen_rect(*box->find_component<platform::RectTransform>());
    const int x0 = static_cast<int>(panel.min.x) + 24, x1 = static_cast<int>(panel.max.x) - 24;
    const int y0 = kH - static_cast<int>(panel.max.y) + 24,
              y1 = kH - static_cast<int>(panel.min.y) - 24;
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    size_t differ = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
            differ +=
                full[i] != half[i] || full[i + 1] != half[i + 1] || full[i + 2] != half[i + 2];
        }
    EXPECT_EQ(differ, 0u) << "the HUD is drawn at full resolution";

    // Outside it, blocks of 8 x 8 pixels: as bright at half the resolution as at full.
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 8 <= kH; by += 8)
        for (int bx = 0; bx + 8 <= kW; bx += 8) {
            if (bx + 8 > x0 - 24 && bx < x1 + 24 && by + 8 > y0 - 24 && by < y1 + 24) continue;
            float a = 0, b = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const size_t i = static_cast<size_t>(y) * kW + static_cast<size_t>(x);
                    a += luma(full, i);
                    b += luma(half, i);
                }
            total += std::abs(a - b) / 64;
            ++blocks;
        }
    ASSERT_GT(blocks, 100);
    EXPECT_LT(total / blocks, 4.0) << "mean difference of a block, in levels of 255";
}
