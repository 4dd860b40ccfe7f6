// The renderer keeps lists between frames (merged level pieces, the bodies' last poses). Objects
// go while it draws: a coin taken, a stone pile loaded, a checkpoint passed. Each level's
// solution is played here with a frame drawn after every game frame and the renderer told of
// every fixed step, as the window does; under the sanitizers a list that kept an object past
// its removal shows as a read of freed memory.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../support/harness.h"
#include "app/gl_window.h"
#include "app/render/gl.h"
#include "app/render/renderer.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace {

constexpr int kW = 320, kH = 180;

app::OffscreenGl* context() {
    static auto* gl = new app::OffscreenGl;  // lives as long as the test program
    return gl;
}

std::string solution(const std::string& file) {
    std::ifstream in(std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Level {
    const char* scene;
    int* level_no;  // the mode's level number
    int level;
    const char* solution;
};

// Levels where a piece that goes was merged with others: the excavator's first coins, the
// loader's first checkpoint banner (merged with a gate's boom), its stone piles and coins.
const Level kLevels[] = {
    {"gameplayExcvator", &game::handoff::levelnoE, 0, "excavator_level0.txt"},
    {"gameplayLoader", &game::handoff::levelnoL, 0, "loader_level0.txt"},
    {"gameplayLoader", &game::handoff::levelnoL, 2, "loader_level2.txt"},
    {"gameplayLoader", &game::handoff::levelnoL, 4, "loader_level4.txt"},
};

class DrawnWhileObjectsGo : public testing::TestWithParam<Level> {};

TEST_P(DrawnWhileObjectsGo, EveryFrameDrawsWhatIsLeft) {
    if (!context()->ok()) GTEST_SKIP() << "no GL here: " << context()->error();
    const Level& l = GetParam();
    std::string error;
    app::render::Framebuffer fb;
    ASSERT_TRUE(fb.create(kW, kH, error)) << error;
    app::render::Renderer r;
    ASSERT_TRUE(r.init(error)) << error;

    sw_test::Harness h;
    *l.level_no = l.level;
    h.engine().on_fixed_step = [&] { r.note_fixed_step(h.engine()); };
    h.engine().on_render = [&] {
        fb.bind();
        r.draw(h.engine(), kW, kH, nullptr);
    };
    h.load(l.scene);
    h.prefs().set_int(game::keys::coins, 0);
    h.script(solution(l.solution), 1);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Won, with a coin or more taken on the way: something went while the renderer drew.
    EXPECT_GT(h.prefs().get_int(game::keys::coins), 500);
    EXPECT_GT(r.stats().draws, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DrawnWhileObjectsGo, testing::ValuesIn(kLevels),
    [](const testing::TestParamInfo<Level>& i) {
        return std::string(i.param.solution).substr(0, std::string(i.param.solution).find('.'));
    });

}  // namespace
