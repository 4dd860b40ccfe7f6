/*
 * Keeps a run as two files, a script and a ghost, and plays a kept script back inside the live
 * engine. watch() sets aside the engine state a replay may change and hands control to a headless
 * runner. While that lasts, step() drives the runner instead of the ordinary frame, until the
 * script finishes, fails or is stopped, and end_watch() then puts the saved state back. Keeping a
 * run, reading a ghost and starting another watch are all refused during a replay.
 */
#include "app/best_runs.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/files.h"
#include "platform/core/printable.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/ghost.h"
#include "platform/runtime/headless.h"
#include "platform/runtime/recorder.h"
#include "platform/vehicle/vehicles.h"

namespace app {

namespace {
// A kept run's name is the game's own ("best-F0"); nothing else becomes a file name.
bool plain_name(const std::string& n) {
    // Dots and slashes fail the test below, so a name such as "../x" cannot lead out of the
    // folder.
    if (n.empty() || n.size() > 32) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    return true;
}
constexpr const char* kLevelScript = "# a recorded level";
}  // namespace

BestRunFiles::BestRunFiles(platform::Engine& e, std::string folder)
    : engine_(e), folder_(std::move(folder)) {
    // The engine holds a plain pointer to this object and is used again in the destructor, so it
    // must outlive it.
    engine_.app().set_best_runs(this);
}

BestRunFiles::~BestRunFiles() {
    // A replay still running must give the player's store back before this object goes; no scene
    // is requested.
    if (watching()) end_watch(false);
    engine_.app().set_best_runs(nullptr);
}

std::string BestRunFiles::path_of(const std::string& name, const char* ext) const {
    return (std::filesystem::path(folder_) / (name + ext)).string();
}

bool BestRunFiles::keep(const std::string& name, const std::string& ghost) {
    // Refusing during a replay stops a replayed win from overwriting the run being shown.
    if (!recorder_ || watching() || !plain_name(name)) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    const std::string run = path_of(name, ".txt"), poses = path_of(name, ".ghost");
    // Both paths are tested before either is written, so a script path found unwritable does not
    // leave a new ghost beside an old script.
    for (const std::string& p : {run, poses})
        if (std::string why = platform::why_not_writable(p); !why.empty()) {
            std::fprintf(stderr, "sitework: best run not kept: %s\n", why.c_str());
            return false;
        }
    // The ghost first: a replay without its ghost is still the best run, but a ghost must not
    // outlive the run it shows.
    if (!platform::write_file_durably(poses, ghost, error) ||
        !platform::write_file_durably(run, recorder_->scene_script(), error)) {
        std::fprintf(stderr, "sitework: best run not kept: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool BestRunFiles::has(const std::string& name) const {
    std::error_code ec;
    // The script alone decides; a missing ghost does not matter. Links are not followed, so a
    // symlink does not count as a kept run.
    return plain_name(name) && std::filesystem::is_regular_file(
                                   std::filesystem::symlink_status(path_of(name, ".txt"), ec));
}

std::string BestRunFiles::ghost(const std::string& name) const {
    if (watching() || !plain_name(name)) return "";
    const std::string path = path_of(name, ".ghost");
    std::error_code ec;
    // A ghost that was never kept is an ordinary case and gives an empty string without a message.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return "";
    std::string text;
    const int rc = platform::read_regular_file(path, text, kMaxFile);
    platform::GhostTrack track;
    std::string error;
    // Parsing only checks the text, which is returned as read. Clearing it means a failed parse
    // yields nothing even if no error text was set.
    if (rc != 0)
        error = platform::read_error_text(rc, kMaxFile);
    else if (!platform::GhostTrack::parse(text, track, error))
        text.clear();
    if (!error.empty()) {
        std::fprintf(stderr, "sitework: ghost refused: %s: %s\n", platform::printable(path).c_str(),
                     error.c_str());
        return "";
    }
    return text;
}

bool BestRunFiles::watch(const std::string& name) {
    if (watching() || !plain_name(name)) return false;
    const std::string path = path_of(name, ".txt");
    std::string text, error;
    const int rc = platform::read_regular_file(path, text, kMaxFile);
    if (!watchable_)
        error = "only the window plays kept runs";
    else if (rc != 0)
        error = platform::read_error_text(rc, kMaxFile);
    else if (text.rfind(kLevelScript, 0) != 0)
        error = "not a recorded level";
    if (error.empty()) {
        // Everything the run may change is kept aside first and given back after: the store,
        // the statics, the screen and the pointer input.
        statics_.clear();
        for (const auto& v : engine_.registry().static_values()) statics_.push_back(v.get());
        screen_w_ = engine_.screen_width();
        screen_h_ = engine_.screen_height();
        mobile_ = engine_.input().is_mobile_platform();
        pointer_phase_ = engine_.on_pointer_phase;
        // The replay reads and writes this fresh store, so its coins and progress never reach the
        // player's.
        players_prefs_ = engine_.swap_prefs(std::make_unique<platform::Prefs>());
        if (recorder_) recorder_->set_paused(true);
        runner_ = std::make_unique<platform::HeadlessRunner>(engine_);
        // It takes over from the next frame.
        runner_->set_frame(
            static_cast<uint64_t>(std::llround(engine_.time().unscaled_time() * 60)) + 1);
        // By now the state has been set aside, so a script that fails to load must go through
        // end_watch() too.
        if (!runner_->load_script(text, error, runner_->now())) end_watch(false);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "sitework: the best run %s cannot be played: %s\n",
                     platform::printable(path).c_str(), error.c_str());
        return false;
    }
    watched_ = name;
    ends_at_ = -1;
    engine_.trace().line("watch " + name);
    return true;
}

void BestRunFiles::step(double t) {
    if (!watching()) return engine_.frame(t);
    runner_->set_frame(static_cast<uint64_t>(std::llround(t * 60)));
    runner_->step();
    if (!runner_->error().empty()) {
        std::fprintf(stderr, "sitework: the best run %s no longer plays as it was kept: %s\n",
                     watched_.c_str(), runner_->error().c_str());
        return end_watch(true);
    }
    // The end time is set once: a script done at t = 10 ends at 10 + kLinger, however many frames
    // follow.
    if (runner_->script_done() && ends_at_ < 0) ends_at_ = t + kLinger;
    if (ends_at_ >= 0 && t >= ends_at_) end_watch(true);
}

void BestRunFiles::stop() {
    if (watching()) end_watch(true);
}

void BestRunFiles::end_watch(bool to_menu) {
    // The runner goes first, so the values restored below are the last ones written.
    runner_.reset();
    engine_.on_pointer_phase = pointer_phase_;
    engine_.swap_prefs(std::move(players_prefs_));
    const auto& values = engine_.registry().static_values();
    // Values are matched by position, so the registry's order must not change during a replay.
    for (size_t i = 0; i < values.size() && i < statics_.size(); ++i) values[i].set(statics_[i]);
    engine_.set_screen_size(screen_w_, screen_h_);
    engine_.input().set_mobile_platform(mobile_);
    // Clears the vehicle input, so a control the script still held does not carry on into play.
    engine_.vehicles().input() = {};
    if (recorder_) recorder_->set_paused(false);
    if (to_menu) engine_.request_scene("mainmenu");
}

}  // namespace app
