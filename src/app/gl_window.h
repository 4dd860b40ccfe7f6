#pragma once
// SDL's video subsystem and a window with a current OpenGL ES 3.0 context: for the game's
// window, for screenshots and for anything else that draws (benchmarks, screen tests), which
// use a hidden window on SDL's offscreen driver where there is no display.
#include <SDL.h>

#include <string>

namespace app {

// SDL's video subsystem, for as long as this lives.
struct VideoGuard {
    bool ok = false;
    explicit VideoGuard(std::string& error);
    ~VideoGuard();
    VideoGuard(const VideoGuard&) = delete;
    VideoGuard& operator=(const VideoGuard&) = delete;
};

// A window with a current OpenGL ES 3.0 context and the GL functions loaded.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool open(const char* title, int w, int h, Uint32 flags, bool multisample, std::string& error);
    void close();
    GlWindow() = default;
    ~GlWindow() { close(); }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
};

// Mesa's and others' CPU rasterisers: multisampling there costs as much as the whole frame.
// Needs a current context.
bool software_gl();

// A hidden 64 x 64 window on SDL's offscreen driver (or the one SDL_VIDEODRIVER names), for
// drawing into framebuffers without a display.
class OffscreenGl {
public:
    OffscreenGl();
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    VideoGuard* video_ = nullptr;
    GlWindow window_;
    bool ok_ = false;
};

}  // namespace app
