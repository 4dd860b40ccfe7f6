#include "platform/runtime/recorder.h"

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/files.h"

namespace platform {

namespace {
// Nine significant digits bring a float back bit for bit.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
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
    text_ = "# a recorded run: replay with --headless --script FILE\n";
    // The run depends on what the store held when it began (open levels, coins, volumes).
    for (const Prefs::Entry& v : e.prefs().entries()) {
        if (!plain_key(v.key)) continue;
        text_ += "@0 " + std::string(v.is_int ? "start-int " : "start-float ") + v.key + " " +
                 (v.is_int ? std::to_string(v.i) : num(v.f)) + "\n";
    }
    text_ += "@0 screen " + std::to_string(width_) + " " + std::to_string(height_) + "\n";
    text_ += "@0 mobile " + std::string(mobile_ ? "1" : "0") + "\n";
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

long Recorder::frame() const {
    return begun_ ? static_cast<long>(engine_.time().frame_count() - first_) : 0;
}

void Recorder::line(const std::string& what) {
    text_ += "@" + std::to_string(frame()) + " " + what + "\n";
}

void Recorder::note(const std::string& verb_and_args) { line(verb_and_args); }

void Recorder::pointer_phase() {
    if (!begun_) {
        begun_ = true;
        first_ = engine_.time().frame_count();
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

std::string Recorder::script() const {
    std::string out = text_;
    // Checked on the frame after this one, once what this frame did has settled.
    const std::string at = "@" + std::to_string(frame() + 1) + " ";
    out += at + "expect-scene " + engine_.scene().name() + "\n";
    for (const Prefs::Entry& v : engine_.prefs().entries())
        if (v.is_int && plain_key(v.key))
            out += at + "expect-int " + v.key + " " + std::to_string(v.i) + "\n";
    return out;
}

bool Recorder::save(const std::string& path, std::string& error) const {
    // Whole or not at all: a recording cut short by a full disk would replay "successfully"
    // up to where it stops.
    if (write_file_durably(path, script(), error)) return true;
    error = "the recording was not written: " + error;
    return false;
}

}  // namespace platform
