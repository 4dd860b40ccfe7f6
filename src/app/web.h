#pragma once
// The browser side of the window front end (the WebAssembly build only): the page's animation
// frame drives the same frame function as the desktop loop, progress written to the prefs file
// is copied to IndexedDB (web/pre.js) and the store told how that copy fares, and the page's
// tests can ask what the game shows.
#ifdef __EMSCRIPTEN__
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ui.h"

namespace platform {
class Engine;
}
namespace app {
class DrivingControls;
}
namespace app::render {
struct FrameStats;
}

namespace app::web {

class Session {
public:
    explicit Session(platform::Engine& engine);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one frame of the game at time t (seconds since start). With the page's
    // `autoplay=SOLUTION` parameter the frames go at a fixed step instead, and the level's
    // solution script plays once its scene has been entered; the rest of the input still comes
    // from the page.
    void frame(double t);
    // The page is hidden, or held upright behind the cover that asks to turn it: the game
    // stops as a minimised window does.
    bool page_away() const;
    // What the last picture showed that the page's tests measure: the smallest text drawn, the
    // 3D view's scale and the driving controls' rectangles.
    void note_picture(const render::FrameStats& stats, const DrivingControls* controls);

private:
    struct Autoplay;
    platform::Engine& engine_;
    std::unique_ptr<Autoplay> autoplay_;
    int prefs_writes_ = 0;
};

// Hands `frame` to the browser's animation frames and returns to the browser for good, giving
// up the caller's stack on the way: what `frame` uses must live elsewhere. The loop ends when
// `frame` returns false.
[[noreturn]] void run_main_loop(std::function<bool()> frame);

}  // namespace app::web
#endif
