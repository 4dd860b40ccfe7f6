// The levels that dig, each played from the main menu to its end by its solution: the sand the
// bucket poured lies in the truck's bed or the hopper, the pile it came from is that much
// smaller, and the picture after the level (written under the build folder) shows both.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/harness.h"
#include "app/autoplay.h"
#include "app/gl_window.h"
#include "app/render/gl.h"
#include "app/render/png.h"
#include "app/render/renderer.h"
#include "platform/soil/soil_field.h"

#ifndef SITEWORK_BINARY_DIR
#define SITEWORK_BINARY_DIR "."
#endif

namespace {

using platform::SoilField;

struct DigLevel {
    const char* run;   // autoplay's name for it
    const char* pile;  // the field dug from
    const char* into;  // the field poured into
    int64_t loads;     // in hundredths of a litre, all the loads together
};

const DigLevel kLevels[] = {
    {"loader level 1", "sandheap", "hoppersoil", 100000},
    {"loader level 3", "sandheap", "hoppersoil", 100000},
    {"excavator level 1", "sandpile", "bedsoil", 50000},
    {"excavator level 2", "sandpile", "bedsoil", 100000},
    // The loaded truck that takes the parked one's place takes its sand and drives off with it.
    {"excavator level 4", "sandpile", "bedsoil", 100000},
};

app::OffscreenGl* context() {
    static auto* gl = new app::OffscreenGl;
    return gl;
}

class DigLevels : public testing::TestWithParam<DigLevel> {};

TEST_P(DigLevels, TheSandPouredLiesWhereItWasPouredAndThePileIsThatMuchSmaller) {
    sw_test::Harness h;
    for (int n = 1; n <= 4; ++n) {
        h.prefs().set_int("lock" + std::to_string(n) + "L", 1);
        h.prefs().set_int("lock" + std::to_string(n) + "E", 1);
    }
    h.prefs().set_int("loadermode", 1);
    h.prefs().set_int("excvatormode", 1);
    h.load("mainmenu");
    testing::internal::CaptureStdout();
    const int rc = app::run_autoplay(h.engine(), GetParam().run);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << out;

    SoilField* pile = nullptr;
    SoilField* into = nullptr;
    for (SoilField* f : SoilField::all()) {
        if (f->game_object().name() == GetParam().pile) pile = f;
        if (f->game_object().name() == GetParam().into) into = f;
    }
    ASSERT_TRUE(pile && into);
    // Every load left the pile, and all of it is in the bed or the hopper but for what ran
    // off its edge back onto the pile: what the pile lost, the bed holds.
    int64_t pile_first = 0;
    for (int z = 0; z < pile->grid().nz(); ++z)
        for (int x = 0; x < pile->grid().nx(); ++x)
            pile_first += pile->grid().initial(x, z) - pile->grid().floor();
    const int64_t lost = pile_first - pile->grid().volume();
    EXPECT_EQ(lost, into->grid().volume());
    EXPECT_GE(lost, GetParam().loads * 95 / 100);
    EXPECT_LE(lost, GetParam().loads);

    // The picture, with the level's panels out of the way.
    if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
    for (const char* panel : {"CompletePanel", "CongratsPanel"}) h.find(panel).hide();
    constexpr int kW = 1280, kH = 720;
    std::string error;
    app::render::Framebuffer fb;
    app::render::Renderer renderer;
    ASSERT_TRUE(fb.create(kW, kH, error)) << error;
    ASSERT_TRUE(renderer.init(error)) << error;
    fb.bind();
    renderer.draw(h.engine(), kW, kH, nullptr);
    const auto shot = fb.read_rgba();
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::filesystem::path dir = std::filesystem::path(SITEWORK_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    std::string name = GetParam().run;
    for (char& c : name)
        if (c == ' ') c = '_';
    const std::string file = (dir / (name + "_dug.png")).string();
    ASSERT_TRUE(app::render::write_png(file, kW, kH, shot, error)) << error;
    std::printf("screenshot: %s\n", file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sand, DigLevels, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<DigLevel>& i) {
                             std::string n = i.param.run;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

}  // namespace
