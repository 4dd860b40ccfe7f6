#include "app/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "app/best_runs.h"
#include "app/bindings.h"
#include "app/drive_input.h"
#include "app/driving_controls.h"
#include "app/gl_window.h"
#include "app/options.h"
#include "app/render/gl.h"
#include "app/render/png.h"
#include "app/render/renderer.h"
#include "app/render/view_scale.h"
#include "app/replays.h"
#include "app/sdl_audio.h"
#include "app/soak.h"
#include "platform/core/files.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "platform/runtime/recorder.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicles.h"
#ifdef __EMSCRIPTEN__
#include "app/web.h"
#endif

namespace app {

namespace {

constexpr double kLongestFrame = 1.0 / 3.0;
#ifndef __EMSCRIPTEN__                          // the browser paces its own frames
constexpr double kShortestFrame = 1.0 / 144.0;  // when the driver does not wait for vsync
#endif

bool save(render::Renderer& r, platform::Engine& e, int w, int h, const DrivingControls* c,
          const std::string& path, std::string& error) {
    render::Framebuffer fb;
    if (!fb.create(w, h, error)) return false;
    fb.bind();
    r.draw(e, w, h, c);
    const std::vector<uint8_t> px = fb.read_rgba();
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::vector<uint8_t> png = render::encode_png(w, h, px);
    if (png.empty()) {
        error = "cannot encode a " + std::to_string(w) + "x" + std::to_string(h) + " image";
        return false;
    }
    // Whole or not at all, and never through a link put at the path.
    return platform::write_file_durably(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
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
        drive_.event(ev);
        if (const int code = Gamepads::button_code(ev); code >= 0)
            button_input(code, ev.type == SDL_CONTROLLERBUTTONDOWN, nullptr);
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

    // A key or pad button goes first to a waiting "press a key" capture. Otherwise, bound to an
    // action with buttons, or carried by a shown button as its key, it presses the topmost
    // such button that a press at its centre would reach, as a click there would. Its release
    // comes with the key's.
    void key(const SDL_KeyboardEvent& k) {
        if (k.repeat) return;
        const int code = static_cast<int>(k.keysym.scancode);
        button_input(code, k.type == SDL_KEYDOWN, SDL_GetKeyName(k.keysym.sym));
    }

    void button_input(int code, bool down, const char* key_name) {
        const int f = kKeyFingers + code;
        if (!down) {
            if (auto it = keys_.find(f); it != keys_.end()) {
                add(Kind::Up, f, it->second);
                keys_.erase(it);
            }
            return;
        }
        if (capture_input(engine_, code)) return;
        if (!engine_.has_scene() || keys_.count(f)) return;
        const std::optional<platform::Vec2> at = bound_button(engine_, code, key_name);
        if (!at) return;
        keys_[f] = *at;
        add(Kind::Down, f, *at);
    }

    // A click on the level's pause button, as a finger would make it, in the next pointer phase;
    // nothing where no pause button shows.
    void press_pause() {
        const std::optional<platform::Vec2> at = pause_button(engine_);
        if (!at) return;
        add(Kind::Down, kReturnFinger, *at);
        add(Kind::Up, kReturnFinger, *at);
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
                             static_cast<float>(px_h_), engine_.ui().scale(),
                             controls_fit(engine_.prefs()), engine_.ui().touch_sizes().control_px);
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

        v.input() = drive_.read(engine_.controls(),
                                driving_ ? controls_.input() : platform::VehicleInput{});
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
    // Pointer numbers of keys and pad buttons pressing buttons: past any finger's.
    static constexpr int kKeyFingers = 1000;
    static constexpr int kReturnFinger = kKeyFingers - 1;  // the pause on coming back
    std::map<int, platform::Vec2> keys_;
    DrivingControls controls_;
    DriveFeed drive_;
    bool driving_ = false;
};

// A touch screen's floors for controls and text, in pixels, from the screen's pixels per point
// (a CSS pixel in a browser): 44 points for a thumb, 12 for a line of text. A mouse needs none.
void set_touch_sizes(platform::Engine& e, float pixels_per_point) {
    if (!e.input().is_mobile_platform()) {
        e.ui().set_touch_sizes({});
        return;
    }
    e.ui().set_touch_sizes({44 * pixels_per_point, 12 * pixels_per_point});
}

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
    std::string error;
    int rc = 1;
    set_touch_sizes(engine, 1);
    {
        OffscreenGl gl_context;
        error = gl_context.error();
        render::Renderer r;
        DrivingControls controls;
        const bool with_controls = wants_controls(engine);
        if (with_controls)
            controls.layout(engine.vehicles().mobile_control_scheme(),
                            static_cast<float>(engine.screen_width()),
                            static_cast<float>(engine.screen_height()), engine.ui().scale(),
                            controls_fit(engine.prefs()), engine.ui().touch_sizes().control_px);
        if (gl_context.ok() && r.init(error) &&
            save(r, engine, engine.screen_width(), engine.screen_height(),
                 with_controls ? &controls : nullptr, path, error))
            rc = 0;
    }
    if (rc != 0) std::fprintf(stderr, "sitework: screenshot: %s\n", error.c_str());
    return rc;
}

// The window game as three steps, init, one frame and shutdown, so that a host which owns the
// loop (a browser calls one function per display frame) can drive the same code.
class WindowGame {
public:
    WindowGame(platform::Engine& e, const Options& o) : engine_(e), options_(o), feed_(e) {}

    bool init(std::string& error) {
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = std::make_unique<GlWindow>();
        // Multisampling is chosen before the context exists. Asked for or refused, the window
        // opens once; left to the driver, it opens plainly and again with it once the driver
        // turns out not to be a software one.
        const bool msaa_first = options_.msaa == Msaa::On;
        if (!window_->open("Sitework", options_.width, options_.height, flags, msaa_first, error))
            return false;
        if (options_.msaa == Msaa::Auto && !software_gl()) {
            window_->close();
            if (!window_->open("Sitework", options_.width, options_.height, flags, true, error))
                return false;
        }
        SDL_GL_SetSwapInterval(1);
        renderer_ = std::make_unique<render::Renderer>();
        renderer_->settings().shadows = !options_.no_shadows;
        if (!renderer_->init(error)) return false;
            // A software rasteriser pays for every pixel, and a phone's browser may be as slow:
            // there the frame time chooses the 3D view's resolution.
#ifdef __EMSCRIPTEN__
        adaptive_scale_ = true;
#else
        adaptive_scale_ = software_gl();
#endif
        show_fps_ = options_.fps;

        auto owned_audio = std::make_unique<SdlAudio>();
        audio_ = owned_audio.get();
        // A long session keeps no record of its sounds and ad calls: nothing reads them here.
        owned_audio->set_recording(false);
        engine_.ads().set_recording(false);
        engine_.set_audio(std::move(owned_audio));
        engine_.app().set_url_opener(open_link);

        resize();
        engine_.on_pointer_phase = [this] {
            feed_.pointer_phase();
#ifndef __EMSCRIPTEN__
            if (soak_) soak_->pointer_phase(frames_);
#endif
        };
        engine_.on_render = [this] {
            if (draw_) render();
        };
        engine_.on_fixed_step = [this] { renderer_->note_fixed_step(engine_); };
        freq_ = static_cast<double>(SDL_GetPerformanceFrequency());
        last_ = SDL_GetPerformanceCounter();
#ifdef __EMSCRIPTEN__
        web_ = std::make_unique<web::Session>(engine_);
#else
        if (options_.soak_seconds >= 0) {
            const unsigned long long seed =
                options_.seed_given ? options_.seed : std::random_device{}();
            std::printf("soak: seed %llu for %g s (the same run again: --soak %g --seed %llu)\n",
                        seed, options_.soak_seconds, options_.soak_seconds, seed);
            std::fflush(stdout);
            soak_ = std::make_unique<Soak>(engine_, seed, options_.soak_seconds);
        }
#endif
        return true;
    }

    // One pass of the loop: events, the game frames that are due on the fixed 1/60 s timeline
    // that a headless run keeps (so a recording made here replays there exactly), and one
    // picture, drawn however often the display shows one, the bodies interpolated between the
    // last two steps. False once the game should end.
    bool frame() {
#ifndef __EMSCRIPTEN__
        if (soak_) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_->window, &ww, &wh);
            soak_->act(window_->window, ww, wh, pw_, ph_);
        }
#endif
        poll();
#ifdef __EMSCRIPTEN__
        // A hidden page, or one held upright behind the cover, counts as minimised.
        const bool away = minimised_ || web_->page_away();
#else
        const bool away = minimised_;
#endif
        if (away != away_) {
            away_ = away;
            // The sound stops with the clock; coming back, a level is paused as its pause
            // button would pause it, so that the player picks it up when ready.
            audio_->set_paused(away);
            if (!away) feed_.press_pause();
        }
        if (away) {
            // No game time passes while nobody can see the game.
#ifndef __EMSCRIPTEN__  // a hidden page gets no frames anyway, and must never block
            if (!soak_) SDL_WaitEventTimeout(nullptr, 100);
#endif
            last_ = SDL_GetPerformanceCounter();
            return !engine_.app().quit_requested();
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        double elapsed = std::min(static_cast<double>(now - last_) / freq_, kLongestFrame);
        last_ = now;
        // The soak's clock is its own, seeded, so that a run plays the same again.
        if (soak_) elapsed = std::min(soak_->elapsed(), kLongestFrame);
#ifdef __EMSCRIPTEN__
        // The page keeps its own stepping (its autoplay catches up in fixed steps of its own).
        t_ += elapsed;
        web_->frame(t_);
#else
        owed_ += elapsed;
        const double step = platform::HeadlessRunner::kFrame;
        int due = static_cast<int>((owed_ + 1e-9) / step);
        owed_ -= due * step;
        // Drawn between the last two steps by the time owed to the next frame: smooth motion
        // at any display rate, a step behind the game.
        engine_.set_time_since_frame(owed_);
        drawn_ = false;
        for (; due > 0; --due) {
            // Only the last of several frames due is drawn: the others would never be seen.
            draw_ = due == 1;
            // A kept run being watched steps the frame itself, on the same timeline.
            const double t = static_cast<double>(frames_) * step;
            if (auto* best = best_runs())
                best->step(t);
            else
                engine_.frame(t);
            ++frames_;
            t_ = static_cast<double>(frames_) * step;
            if (engine_.load_failed() || engine_.app().quit_requested()) break;
        }
        draw_ = true;
        if (!drawn_) render();
#endif
        audio_->update();
        SDL_GL_SwapWindow(window_->window);
        if (engine_.load_failed()) {
            rc_ = 1;
            return false;
        }
        if (engine_.app().quit_requested()) return false;
        if (options_.seconds >= 0 && t_ >= options_.seconds) return false;
#ifndef __EMSCRIPTEN__
        if (soak_) return !soak_->done();
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last_) / freq_;
        if (spent < kShortestFrame) SDL_Delay(static_cast<Uint32>((kShortestFrame - spent) * 1000));
#endif
        return true;
    }

    // Free play keeps its input, for --record and the Save replay button.
    void record() {
        recorder_ = std::make_unique<platform::Recorder>(engine_);
        offer_replays(engine_, *recorder_);
        // The soak's replays are made but kept nowhere: it must not fill the player's folder.
        if (soak_)
            engine_.app().set_replay_saver(
                [this] { return recorder_->script().empty() ? std::string() : "soak"; });
        if (auto* best = engine_.app().best_runs()) best->set_recorder(recorder_.get());
        // Free play runs its frames through the keeper of best runs, so the player can watch.
        if (auto* best = best_runs()) best->allow_watching(true);
    }

    // For runs that step the engine themselves (a script, autoplay): every frame they run is
    // shown, and frames wait for the clock, so the run plays at normal speed.
    void pace_scripted_frames() {
        engine_.on_render = [this] {
            render();
            audio_->update();
            SDL_GL_SwapWindow(window_->window);
            poll();
            while (minimised_ && !engine_.app().quit_requested()) {
                SDL_WaitEventTimeout(nullptr, 100);
                poll();
                scripted_start_ = 0;
            }
            const Uint64 now = SDL_GetPerformanceCounter();
            if (scripted_start_ == 0) {
                scripted_start_ = now;
                scripted_frames_ = 0;
            }
            ++scripted_frames_;
            const double due = static_cast<double>(scripted_frames_) / 60.0;
            const double spent = static_cast<double>(now - scripted_start_) / freq_;
            if (spent < due) SDL_Delay(static_cast<Uint32>((due - spent) * 1000));
        };
    }

    int shutdown() {
#ifndef __EMSCRIPTEN__
        if (soak_) {
            if (engine_.app().quit_requested()) {
                std::fprintf(stderr, "soak: the game quit at frame %llu\n",
                             static_cast<unsigned long long>(frames_));
                if (rc_ == 0) rc_ = 1;
            }
            soak_->report(frames_);
        }
#endif
        if (recorder_) {
            if (!options_.record_file.empty() && !write_record(*recorder_, options_.record_file) &&
                rc_ == 0)
                rc_ = 1;
            engine_.app().set_replay_saver(nullptr);
            if (auto* best = engine_.app().best_runs()) best->set_recorder(nullptr);
            recorder_.reset();
        }
        if (!options_.screenshot.empty() && rc_ == 0) {
            std::string error;
            if (!save(*renderer_, engine_, pw_, ph_, feed_.controls(), options_.screenshot,
                      error)) {
                std::fprintf(stderr, "sitework: screenshot: %s\n", error.c_str());
                rc_ = 1;
            }
        }
        engine_.on_pointer_phase = nullptr;
        engine_.on_render = nullptr;
        engine_.on_fixed_step = nullptr;
        engine_.app().set_url_opener(nullptr);
        // The scene outlives the window: its sources go quiet through the null backend.
        engine_.set_audio(std::make_unique<platform::AudioBackend>());
        renderer_.reset();
        window_.reset();
        return rc_;
    }

    int rc() const { return rc_; }
    void set_rc(int rc) { rc_ = rc; }

private:
    BestRunFiles* best_runs() { return dynamic_cast<BestRunFiles*>(engine_.app().best_runs()); }

    void poll() {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) engine_.app().quit();
            // A key, a click or a touch ends a kept run being watched, and goes no further.
            if (auto* best = best_runs();
                best && best->watching() &&
                ((ev.type == SDL_KEYDOWN && !ev.key.repeat) || ev.type == SDL_MOUSEBUTTONDOWN ||
                 ev.type == SDL_FINGERDOWN)) {
                best->stop();
                continue;
            }
            if (ev.type == SDL_KEYDOWN && !ev.key.repeat) {
                if (ev.key.keysym.sym == SDLK_F11) toggle_fullscreen();
                if (ev.key.keysym.sym == SDLK_F3) show_fps_ = !show_fps_;
            }
            if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) feed_.key(ev.key);
            if (ev.type == SDL_WINDOWEVENT) switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        resize();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        minimised_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                        minimised_ = (SDL_GetWindowFlags(window_->window) &
                                      (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
                        break;
                    default:
                        break;
                }
            feed_.event(ev);
        }
    }

    void toggle_fullscreen() {
        const bool full = SDL_GetWindowFlags(window_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        resize();
    }

    void resize() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_->window, &ww, &wh);
        SDL_GL_GetDrawableSize(window_->window, &pw_, &ph_);
        pw_ = std::max(pw_, 1);
        ph_ = std::max(ph_, 1);
        feed_.set_screen(ww, wh, pw_, ph_);
        engine_.set_screen_size(pw_, ph_);
        set_touch_sizes(engine_, static_cast<float>(ph_) / static_cast<float>(std::max(wh, 1)));
    }

    void render() {
        drawn_ = true;
        if (soak_) soak_->note_drawn();
        const Uint64 now = SDL_GetPerformanceCounter();
        if (last_render_ != 0) {
            const double ms = static_cast<double>(now - last_render_) / freq_ * 1000;
            // A running average steadies the readout.
            frame_ms_ = frame_ms_ <= 0 ? ms : frame_ms_ * 0.9 + ms * 0.1;
            if (adaptive_scale_) {
                scaler_.note_frame(ms);
                renderer_->settings().view_scale = scaler_.scale();
            }
        }
        last_render_ = now;
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        std::string_view overlay;
        if (show_fps_) {
            const int n = std::snprintf(
                overlay_, sizeof overlay_, "%.1f ms  %.0f fps  %d draws  3D %d%%", frame_ms_,
                frame_ms_ > 0 ? 1000 / frame_ms_ : 0.0, renderer_->stats().draws,
                static_cast<int>(std::lround(renderer_->settings().view_scale * 100)));
            overlay = std::string_view(overlay_, static_cast<size_t>(std::max(n, 0)));
        }
        renderer_->draw(engine_, pw_, ph_, feed_.controls(), overlay);
#ifdef __EMSCRIPTEN__
        web_->note_picture(renderer_->stats(), feed_.controls());
#endif
    }

    platform::Engine& engine_;
    const Options& options_;
    InputFeed feed_;
    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<render::Renderer> renderer_;
    SdlAudio* audio_ = nullptr;
    int pw_ = 1, ph_ = 1;
    std::unique_ptr<platform::Recorder> recorder_;
    double freq_ = 1, t_ = 0;
#ifndef __EMSCRIPTEN__
    double owed_ = 0;  // real time not yet stepped on the fixed timeline
    uint64_t frames_ = 0;
#endif
    bool draw_ = true, drawn_ = false;
    Uint64 last_ = 0, last_render_ = 0, scripted_start_ = 0;
    uint64_t scripted_frames_ = 0;
    bool minimised_ = false, away_ = false, show_fps_ = false;
    double frame_ms_ = 0;
    char overlay_[96] = {};
    bool adaptive_scale_ = false;
    render::ViewScaler scaler_;
    int rc_ = 0;
    std::unique_ptr<Soak> soak_;
#ifdef __EMSCRIPTEN__
    std::unique_ptr<web::Session> web_;
#endif
};

int run_window(platform::Engine& engine, const Options& o,
               const std::function<int()>& scripted_run) {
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
    // On the heap: in the browser the game outlives this function.
    auto game = std::make_unique<WindowGame>(engine, o);
    if (!game->init(error)) {
        std::fprintf(stderr, "sitework: %s\n", error.c_str());
        game->shutdown();
        return 1;
    }
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: it calls one frame per display frame, and this never returns.
    // Its way out gives this function's stack back, so the game is handed over whole; it lives
    // as long as the page does.
    (void)scripted_run;  // scripts and autoplay run from the page's autoplay parameter instead
    web::run_main_loop([running = game.release()] { return running->frame(); });
#else
    if (scripted_run) {
        game->pace_scripted_frames();
        game->set_rc(scripted_run());
    } else {
        game->record();
        while (game->frame()) {
        }
    }
    return game->shutdown();
#endif
}

}  // namespace app
