/*
 * Starts SDL video, opens a window with a GL context and loads the GL functions; the offscreen
 * variant is built from the same two pieces. Video must be up before a window opens and stay up
 * until it is closed. Failures leave a text in the caller's error string.
 */
#include "app/gl_window.h"

#include "app/render/gl.h"

namespace app {

VideoGuard::VideoGuard(std::string& error) {
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ok) error = std::string("cannot start SDL video: ") + SDL_GetError();
}

VideoGuard::~VideoGuard() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlWindow::open(const char* title, int w, int h, Uint32 flags, bool multisample,
                    std::string& error) {
    // SDL uses these attributes when it creates the window and the context, so they are set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The renderer marks where shadows land on the ground; it does without when none is given.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              flags | SDL_WINDOW_OPENGL);
    // The retry passes multisample as false, so it can happen only once.
    if (!window && multisample) return open(title, w, h, flags, false, error);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context && multisample) {
        // The pixel format belongs to the window, so trying without multisampling takes a new one.
        SDL_DestroyWindow(window);
        window = nullptr;
        return open(title, w, h, flags, false, error);
    }
    if (!context) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    // Creating the context also made it current, which loading the functions relies on.
    return gl::load(error);
}

void GlWindow::close() {
    // The context goes before its window. Both are nulled after, so the destructor may follow an
    // explicit close.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
}

bool software_gl() {
    const char* r = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    // A missing renderer name counts as software.
    if (!r) return true;
    const std::string name = r;
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

OffscreenGl::OffscreenGl() {
    // Without a display the offscreen driver still gives a GL context (through EGL); a driver
    // named in SDL_VIDEODRIVER goes first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    video_ = new VideoGuard(error_);
    ok_ = video_->ok && window_.open("Sitework", 64, 64, SDL_WINDOW_HIDDEN, false, error_);
}

OffscreenGl::~OffscreenGl() {
    // Closed by hand, because window_ is destroyed only after this body, when video would already
    // have been shut down.
    window_.close();
    delete video_;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace app
