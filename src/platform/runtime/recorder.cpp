#include "platform/runtime/recorder.h"

#include <cstdio>

#include "platform/core/files.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {
// Nine significant digits bring a float back bit for bit.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
// Spaces part the arguments of a script line, so a key holding a blank could not be read back as
// one; such keys get neither a start line nor a closing check.
bool plain_key(const std::string& k) {
    if (k.empty() || k[0] == '#') return false;
    for (char c : k)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
    return true;
}
}  // namespace

Recorder::Recorder(Engine& e) : engine_(e), inner_(e.on_pointer_phase) {
    width_ = e.screen_width();
    height_ = e.screen_height();
    mobile_ = e.input().is_mobile_platform();
    text_ = "# a recorded run: replay with --headless --script FILE\n" + start_lines(false);
    engine_.on_pointer_phase = [this] { pointer_phase(); };
    engine_.controls().set_capture_observer([this](int code) {
        // Taken between frames (a key in the window), it reaches the game before the next
        // frame's pointer input, and so it is played back.
        if (in_pointer_phase_)
            line("capture " + std::to_string(code));
        else
            captures_.push_back(code);
    });
    engine_.input().on_feed = [this](PointerEvent::Kind k, int finger, Vec2 p) {
        const char* verb = k == PointerEvent::Kind::Press  ? "pointer-down "
                           : k == PointerEvent::Kind::Drag ? "pointer-move "
                                                           : "pointer-up ";
        line(verb + std::to_string(finger) + " " + num(p.x) + " " + num(p.y));
    };
}

Recorder::~Recorder() {
    engine_.controls().set_capture_observer(nullptr);
    engine_.input().on_feed = nullptr;
    engine_.on_pointer_phase = inner_;
}

std::string Recorder::start_lines(bool with_statics) const {
    std::string out;
    // The run depends on what the store held when it began (open levels, coins, volumes).
    for (const Prefs::Entry& v : engine_.prefs().entries()) {
        if (!plain_key(v.key)) continue;
        out += "@0 " + std::string(v.is_int ? "start-int " : "start-float ") + v.key + " " +
               (v.is_int ? std::to_string(v.i) : num(v.f)) + "\n";
    }
    // A run that begins mid-way also depends on what the scenes before it left behind (the
    // chosen level, a held tool button).
    if (with_statics)
        for (const Registry::StaticValue& v : engine_.registry().static_values())
            out += "@0 start-static " + v.name + " " + std::to_string(v.get()) + "\n";
    out += "@0 screen " + std::to_string(width_) + " " + std::to_string(height_) + "\n";
    out += "@0 mobile " + std::string(mobile_ ? "1" : "0") + "\n";
    return out;
}

// Counts from the first pointer phase seen: if that was engine frame 500, a touch in frame 503 is
// stamped @3.
long Recorder::frame() const {
    return begun_ ? static_cast<long>(engine_.time().frame_count() - first_) : 0;
}

void Recorder::line(const std::string& what) {
    if (paused_) return;
    text_ += "@" + std::to_string(frame()) + " " + what + "\n";
    const unsigned long long now = engine_.time().frame_count();
    if (begun_ && now >= scene_first_)
        scene_text_ += "@" + std::to_string(now - scene_first_ + 1) + " " + what + "\n";
}

void Recorder::note(const std::string& verb_and_args) { line(verb_and_args); }

void Recorder::pointer_phase() {
    if (!begun_) {
        begun_ = true;
        first_ = engine_.time().frame_count();
    }
    if (engine_.scene().serial() != scene_serial_) {
        // A new scene: its part begins with what this frame starts from. Its first frame has
        // run its creation and its physics step already, as it will in the replay, which loads
        // the scene on the frame before.
        scene_serial_ = engine_.scene().serial();
        scene_first_ = engine_.time().frame_count();
        scene_head_ = "# a recorded level: replay with --headless --script FILE\n" +
                      start_lines(true) + "@0 scene " + engine_.scene().name() + "\n";
        scene_text_.clear();
    }
    for (int code : captures_) line("capture " + std::to_string(code));
    captures_.clear();
    in_pointer_phase_ = true;
    if (inner_) inner_();
    in_pointer_phase_ = false;
    if (engine_.screen_width() != width_ || engine_.screen_height() != height_) {
        width_ = engine_.screen_width();
        height_ = engine_.screen_height();
        line("screen " + std::to_string(width_) + " " + std::to_string(height_));
    }
    if (engine_.input().is_mobile_platform() != mobile_) {
        mobile_ = engine_.input().is_mobile_platform();
        line(std::string("mobile ") + (mobile_ ? "1" : "0"));
    }
    // The driving input is what the vehicle gets, whichever device or script made it.
    const VehicleInput& in = engine_.vehicles().input();
    if (in.throttle != input_.throttle || in.steer != input_.steer || in.brake != input_.brake) {
        input_ = in;
        line("input " + num(in.throttle) + " " + num(in.steer) + (in.brake ? " 1" : " 0"));
    }
}

std::string Recorder::closing_checks(long at_frame) const {
    std::string out;
    const std::string at = "@" + std::to_string(at_frame) + " ";
    out += at + "expect-scene " + engine_.scene().name() + "\n";
    for (const Prefs::Entry& v : engine_.prefs().entries())
        if (v.is_int && plain_key(v.key))
            out += at + "expect-int " + v.key + " " + std::to_string(v.i) + "\n";
    return out;
}

std::string Recorder::script() const {
    // Checked on the frame after this one, once what this frame did has settled.
    return text_ + closing_checks(frame() + 1);
}

std::string Recorder::scene_script() const {
    const unsigned long long now = engine_.time().frame_count();
    const long at = static_cast<long>(now >= scene_first_ ? now - scene_first_ + 1 : 0);
    return scene_head_ + scene_text_ + closing_checks(at + 1);
}

bool Recorder::save(const std::string& path, std::string& error) const {
    // Whole or not at all: a recording cut short by a full disk would replay "successfully"
    // up to where it stops.
    if (write_file_durably(path, script(), error)) return true;
    error = "the recording was not written: " + error;
    return false;
}

}  // namespace platform
