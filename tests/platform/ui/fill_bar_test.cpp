// A fill bar shows how much of a wait is left: it fills from empty each time it is shown, over
// scaled time, and can take itself away when the wait is over.
#include "platform/ui/fill_bar.h"

#include <gtest/gtest.h>

#include "../engine_fixture.h"
#include "platform/ui/ui.h"

namespace platform_test {
namespace {

using namespace platform;

constexpr const char* kScene = R"({"objects": [
  {"name": "bar", "active": false, "rect": {"size": [400, 20]},
   "components": [{"type": "Image"}, {"type": "FillBar", "fill": "fill", "seconds": 2, "hide_when_full": true}],
   "children": [
     {"name": "fill", "id": "fill", "rect": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
      "components": [{"type": "Image"}]}]}
]})";

class FillBarTest : public EngineTest {
public:
    FillBarTest() {
        load(kScene);
        frames(1);
    }
    float width() { return comp<RectTransform>("fill").canvas_rect().size().x; }
};

TEST_F(FillBarTest, FillsOverItsWaitFromEachShowingAndGoesWhenFull) {
    find("bar").show();
    frames(1);
    EXPECT_NEAR(width(), 0, 4);
    frames(60);  // one of the two seconds
    EXPECT_NEAR(width(), 200, 8);
    // Stopped time stops the bar.
    engine().time().set_time_scale(0);
    frames(60);
    EXPECT_NEAR(width(), 200, 8);
    engine().time().set_time_scale(1);
    frames(62);
    EXPECT_FALSE(find("bar").active_self()) << "the wait is over";
    // Shown again, it starts from empty.
    find("bar").show();
    frames(1);
    EXPECT_NEAR(width(), 0, 4);
    EXPECT_TRUE(find("bar").active_self());
}

}  // namespace
}  // namespace platform_test
