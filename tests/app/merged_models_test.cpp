// A yard's props never move: the renderer merges their models into the level's batches, so that
// fifty fence panels cost a draw a material and not one a panel. One that hides leaves its batch
// at once, and one that moves is drawn on its own where it now stands.
#include <gtest/gtest.h>

#include "../support/harness.h"
#include "app/gl_window.h"
#include "app/render/gl.h"
#include "app/render/renderer.h"
#include "platform/render/model.h"
#include "state/handoff.h"

namespace {

constexpr int kW = 320, kH = 180;

app::OffscreenGl* context() {
    static auto* gl = new app::OffscreenGl;  // lives as long as the test program
    return gl;
}

int triangles_of(const platform::ObjectRef& o) {
    int n = 0;
    for (const platform::ModelPiece& p : *o.get<platform::ModelRenderer>().ptr()->pieces())
        n += static_cast<int>(p.vertices.size() / 3);
    return n;
}

TEST(MergedModels, AYardOfPropsCostsFewDrawsAndWhatChangesLeavesItsBatch) {
    if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
    std::string error;
    app::render::Framebuffer fb;
    ASSERT_TRUE(fb.create(kW, kH, error)) << error;
    app::render::Renderer r;
    ASSERT_TRUE(r.init(error)) << error;
    r.settings().shadows = false;
    sw_test::Harness h;
    game::handoff::levelnoF = 0;
    h.load("gameplayForklift");
    h.script("0.5 click instructionok\n", 0.2);
    auto frame = [&] {
        fb.bind();
        r.draw(h.engine(), kW, kH, nullptr);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        return r.stats();
    };
    const platform::ObjectRef site = h.find("Site");
    // The site's models and their pieces: drawn one by one, a piece is a draw.
    size_t models = 0, pieces = 0;
    h.scene().for_each_object([&](platform::GameObject* o) {
        if (const auto* r = o->find_component<platform::ModelRenderer>()) {
            for (const platform::GameObject* p = o; p; p = p->parent())
                if (p == site.ptr()) {
                    ++models;
                    pieces += r->pieces()->size();
                }
        }
    });
    ASSERT_GT(models, 60u);

    const app::render::FrameStats whole = frame();
    site.hide();
    const app::render::FrameStats bare = frame();
    site.show();
    EXPECT_EQ(frame().triangles, whole.triangles);
    // Thousands of triangles in a few draws a material.
    EXPECT_GT(whole.triangles - bare.triangles, 5000);
    EXPECT_LT(static_cast<size_t>(whole.draws - bare.draws), pieces / 4)
        << models << " models, " << pieces << " pieces";

    // The stack of containers at the yard's west side is in view from the start.
    const platform::ObjectRef container = h.find("container");
    const int its = triangles_of(container);
    container.hide();
    EXPECT_EQ(frame().triangles, whole.triangles - its);
    container.show();
    EXPECT_EQ(frame().triangles, whole.triangles);
    // Moved away it is drawn on its own where it now stands, out of view, and none of it stays
    // behind in the batches; brought back, it is drawn on its own at its old place.
    const platform::Vec3 at = container.position();
    container.set_position(at + platform::Vec3(0, 0, 1000));
    EXPECT_EQ(frame().triangles, whole.triangles - its);
    container.set_position(at);
    EXPECT_EQ(frame().triangles, whole.triangles);
}

}  // namespace
