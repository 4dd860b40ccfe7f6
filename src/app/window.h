#pragma once
// The window front end: an SDL window with an OpenGL ES 3.0 context, the real-time frame loop,
// pointer, touch and keyboard input, sound, and screenshots. run_window() and
// window_supported() are declared with the options.
#include <string>

namespace platform {
class Engine;
}

namespace app {

// Whether a window could be opened here: SDL finds a video driver (a display, or the driver
// named in SDL_VIDEODRIVER).
bool display_available();
// Draws the engine's current frame without a window (SDL's offscreen driver unless
// SDL_VIDEODRIVER names another) and writes it as a PNG. Returns 0, or 1 with a message.
int write_screenshot(platform::Engine& engine, const std::string& path);

}  // namespace app
