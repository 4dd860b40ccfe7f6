#include "app/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/driving_controls.h"
#include "app/options.h"
#include "app/render/gl.h"
#include "app/render/png.h"
#include "app/render/renderer.h"
#include "app/sdl_audio.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"
#ifdef __EMSCRIPTEN__
#include "app/web.h"
#endif

namespace app {

namespace {

constexpr double kLongestFrame = 1.0 / 3.0;
#ifndef __EMSCRIPTEN__  // the browser paces its own frames
constexpr double kShortestFrame = 1.0 / 144.0;  // when the driver does not wait for vsync
#endif

// SDL's video subsystem, for as long as this lives.
struct VideoGuard {
    bool ok = false;
    explicit VideoGuard(std::string& error) {
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ok) error = std::string("cannot start SDL video: ") + SDL_GetError();
    }
    ~VideoGuard() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// A window with a current OpenGL 3.3 core context and the GL functions loaded.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool open(const char* title, int w, int h, Uint32 flags, bool multisample, std::string& error) {
#ifdef __EMSCRIPTEN__
        // WebGL 2, which is OpenGL ES 3.0.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  flags | SDL_WINDOW_OPENGL);
        if (!window && multisample) return open(title, w, h, flags, false, error);
        if (!window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context && multisample) {
            SDL_DestroyWindow(window);
            window = nullptr;
            return open(title, w, h, flags, false, error);
        }
        if (!context) {
            error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        return gl::load(error);
    }
    ~GlWindow() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

bool save(render::Renderer& r, platform::Engine& e, int w, int h, const DrivingControls* c,
          const std::string& path, std::string& error) {
    render::Framebuffer fb;
    if (!fb.create(w, h, error)) return false;
    fb.bind();
    r.draw(e, w, h, c);
    const std::vector<uint8_t> px = fb.read_rgba();
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return render::write_png(path, w, h, px, error);
}

// Links leave the game only as web addresses, handed to the system's opener (no shell).
void open_link(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "sitework: not opening %s: not a web address\n", url.c_str());
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0)
        std::fprintf(stderr, "sitework: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

// The on-screen driving controls show on a touch screen while there is a vehicle to drive. A
// frozen vehicle (a paused level, a showroom piece) cannot be driven, so it gets none.
bool wants_controls(platform::Engine& e) {
    const platform::ObjectRef vehicle = e.vehicles().active_vehicle().object();
    return e.input().is_mobile_platform() && vehicle &&
           !vehicle.get<platform::Rigidbody>()->is_kinematic;
}

// Mouse, touch and keyboard, gathered between frames and fed in the engine's pointer phase.
class InputFeed {
public:
    explicit InputFeed(platform::Engine& e) : engine_(e) {}

    void set_screen(int window_w, int window_h, int pixels_w, int pixels_h) {
        win_w_ = std::max(1, window_w);
        win_h_ = std::max(1, window_h);
        px_w_ = pixels_w;
        px_h_ = pixels_h;
    }

    void event(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches come as finger events too; SDL's mouse copies of them are dropped.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                    return;
                add(ev.type == SDL_MOUSEBUTTONDOWN ? Kind::Down : Kind::Up, 0,
                    from_window(ev.button.x, ev.button.y));
                return;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
                add(Kind::Move, 0, from_window(ev.motion.x, ev.motion.y));
                return;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const platform::Vec2 p{ev.tfinger.x * static_cast<float>(px_w_),
                                       (1 - ev.tfinger.y) * static_cast<float>(px_h_)};
                const int f = finger(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
                if (f < 0) return;
                if (ev.type == SDL_FINGERUP) fingers_.erase(ev.tfinger.fingerId);
                add(ev.type == SDL_FINGERDOWN ? Kind::Down
                    : ev.type == SDL_FINGERUP ? Kind::Up
                                              : Kind::Move,
                    f, p);
                return;
            }
            default:
                return;
        }
    }

    // The driving controls in use this frame, or null.
    const DrivingControls* controls() const { return driving_ ? &controls_ : nullptr; }

    void pointer_phase() {
        platform::Input& in = engine_.input();
        platform::Vehicles& v = engine_.vehicles();
        // A frozen vehicle (a paused level, a showroom piece) cannot be driven, so it gets no
        // controls.
        const platform::ObjectRef vehicle = v.active_vehicle().object();
        driving_ =
            in.is_mobile_platform() && vehicle && !vehicle.get<platform::Rigidbody>()->is_kinematic;
        if (driving_)
            controls_.layout(v.mobile_control_scheme(), static_cast<float>(px_w_),
                             static_cast<float>(px_h_), engine_.ui().scale());
        else
            controls_.reset();
        // The stand-in's full-screen advert takes the presses made while it shows.
        const bool advert = engine_.ads().interstitial_until > engine_.ads().now;
        for (const Pending& p : pending_) switch (p.kind) {
                case Kind::Down:
                    if (driving_ && controls_.press(p.finger, p.pos)) break;
                    if (advert) {
                        swallowed_.insert(p.finger);
                        break;
                    }
                    in.pointer_down(p.finger, p.pos);
                    break;
                case Kind::Move:
                    if (controls_.move(p.finger, p.pos) || swallowed_.count(p.finger)) break;
                    in.pointer_move(p.finger, p.pos);
                    break;
                case Kind::Up:
                    if (controls_.release(p.finger) || swallowed_.erase(p.finger)) break;
                    in.pointer_up(p.finger, p.pos);
                    break;
            }
        pending_.clear();

        const Uint8* k = SDL_GetKeyboardState(nullptr);
        auto key = [&](SDL_Scancode a, SDL_Scancode b) { return k[a] || k[b] ? 1.0f : 0.0f; };
        platform::VehicleInput drive = driving_ ? controls_.input() : platform::VehicleInput{};
        drive.throttle +=
            key(SDL_SCANCODE_UP, SDL_SCANCODE_W) - key(SDL_SCANCODE_DOWN, SDL_SCANCODE_S);
        drive.steer +=
            key(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) - key(SDL_SCANCODE_LEFT, SDL_SCANCODE_A);
        drive.throttle = std::clamp(drive.throttle, -1.0f, 1.0f);
        drive.steer = std::clamp(drive.steer, -1.0f, 1.0f);
        drive.brake = drive.brake || k[SDL_SCANCODE_SPACE];
        v.input() = drive;
    }

private:
    enum class Kind { Down, Move, Up };
    struct Pending {
        Kind kind;
        int finger;
        platform::Vec2 pos;
    };

    // Window coordinates (top left, y down, in points) to pixels from the bottom left.
    platform::Vec2 from_window(int x, int y) const {
        const float sx = static_cast<float>(px_w_) / static_cast<float>(win_w_);
        const float sy = static_cast<float>(px_h_) / static_cast<float>(win_h_);
        return {static_cast<float>(x) * sx, static_cast<float>(win_h_ - y) * sy};
    }
    // Pointer 0 is the mouse; each finger takes the lowest free number from 1.
    int finger(SDL_FingerID id, bool down) {
        if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
        if (!down) return -1;
        int n = 1;
        for (bool used = true; used; ++n) {
            used = false;
            for (auto& [k, f] : fingers_)
                if (f == n) used = true;
            if (!used) break;
        }
        fingers_[id] = n;
        return n;
    }
    void add(Kind k, int f, platform::Vec2 p) { pending_.push_back({k, f, p}); }

    platform::Engine& engine_;
    int win_w_ = 1, win_h_ = 1, px_w_ = 1, px_h_ = 1;
    std::vector<Pending> pending_;
    std::map<SDL_FingerID, int> fingers_;
    std::set<int> swallowed_;
    DrivingControls controls_;
    bool driving_ = false;
};

// SDL falls back on its offscreen driver when there is no display; a window there would run
// unseen, so that counts as a display only when asked for by name.
bool real_display() {
    const char* d = SDL_GetCurrentVideoDriver();
    if (!d) return false;
    const std::string driver = d;
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && driver == asked;
}

}  // namespace

bool window_supported() { return true; }

bool display_available() {
    std::string error;
    VideoGuard video(error);
    return video.ok && real_display();
}

int write_screenshot(platform::Engine& engine, const std::string& path) {
    // Without a display the offscreen driver still gives a GL context (through EGL); a driver
    // named in SDL_VIDEODRIVER goes first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string error;
    int rc = 1;
    {
        VideoGuard video(error);
        GlWindow w;
        render::Renderer r;
        DrivingControls controls;
        const bool with_controls = wants_controls(engine);
        if (with_controls)
            controls.layout(engine.vehicles().mobile_control_scheme(),
                            static_cast<float>(engine.screen_width()),
                            static_cast<float>(engine.screen_height()), engine.ui().scale());
        if (video.ok && w.open("Sitework", 64, 64, SDL_WINDOW_HIDDEN, false, error) &&
            r.init(error) &&
            save(r, engine, engine.screen_width(), engine.screen_height(),
                 with_controls ? &controls : nullptr, path, error))
            rc = 0;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) std::fprintf(stderr, "sitework: screenshot: %s\n", error.c_str());
    return rc;
}

int run_window(platform::Engine& engine, const Options& o) {
    std::string error;
    VideoGuard video(error);
    if (video.ok && !real_display()) error = "no display to open a window on";
    if (!video.ok || !real_display()) {
        std::fprintf(stderr,
                     "sitework: %s\nsitework: no display? run with --headless, or under "
                     "xvfb-run\n",
                     error.c_str());
        return 1;
    }
    auto gw = std::make_unique<GlWindow>();
    if (!gw->open("Sitework", o.width, o.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI,
                  true, error)) {
        std::fprintf(stderr, "sitework: %s\n", error.c_str());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    auto renderer = std::make_unique<render::Renderer>();
    if (!renderer->init(error)) {
        std::fprintf(stderr, "sitework: %s\n", error.c_str());
        return 1;
    }

    auto owned_audio = std::make_unique<SdlAudio>();
    SdlAudio* audio = owned_audio.get();
    // A long session keeps no record of its sounds and ad calls: nothing reads them here.
    owned_audio->set_recording(false);
    engine.ads().set_recording(false);
    engine.set_audio(std::move(owned_audio));
    engine.app().set_url_opener(open_link);

    InputFeed feed(engine);
    int pw = 0, ph = 0;
    auto resize = [&] {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(gw->window, &ww, &wh);
        SDL_GL_GetDrawableSize(gw->window, &pw, &ph);
        pw = std::max(pw, 1);
        ph = std::max(ph, 1);
        feed.set_screen(ww, wh, pw, ph);
        engine.set_screen_size(pw, ph);
    };
    resize();
    engine.on_pointer_phase = [&] { feed.pointer_phase(); };
    engine.on_render = [&] {
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        renderer->draw(engine, pw, ph, feed.controls());
    };

    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double t = 0;
    int rc = 0;
#ifdef __EMSCRIPTEN__
    web::Session session(engine);
#endif
    // One frame of the window; false once the game should stop.
    auto one_frame = [&]() -> bool {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) engine.app().quit();
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE && !ev.key.repeat)
                engine.app().quit();
            if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                resize();
            feed.event(ev);
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        t += std::min(static_cast<double>(now - last) / freq, kLongestFrame);
        last = now;
#ifdef __EMSCRIPTEN__
        session.frame(t);
#else
        engine.frame(t);
#endif
        audio->update();
        SDL_GL_SwapWindow(gw->window);
        if (engine.load_failed()) {
            rc = 1;
            return false;
        }
        if (engine.app().quit_requested()) return false;
        if (o.seconds >= 0 && t >= o.seconds) return false;
        return true;
    };
#ifdef __EMSCRIPTEN__
    // The browser paces the frames; the game gives control back to it after each one.
    web::run_main_loop(one_frame);
#else
    while (one_frame()) {
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / freq;
        if (spent < kShortestFrame) SDL_Delay(static_cast<Uint32>((kShortestFrame - spent) * 1000));
    }
#endif

    if (!o.screenshot.empty() && rc == 0) {
        if (!save(*renderer, engine, pw, ph, feed.controls(), o.screenshot, error)) {
            std::fprintf(stderr, "sitework: screenshot: %s\n", error.c_str());
            rc = 1;
        }
    }

    engine.on_pointer_phase = nullptr;
    engine.on_render = nullptr;
    engine.app().set_url_opener(nullptr);
    // The scene outlives the window: its sources go quiet through the null backend.
    engine.set_audio(std::make_unique<platform::AudioBackend>());
    renderer.reset();
    gw.reset();
    return rc;
}

}  // namespace app
