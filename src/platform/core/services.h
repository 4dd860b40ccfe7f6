#pragma once
// Small engine-owned services: the frame clock, the app itself and the debug log.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Time {
public:
    float delta_time() const { return static_cast<float>(dt_ * scale_); }
    float unscaled_delta_time() const { return static_cast<float>(dt_); }
    float time_scale() const { return scale_; }
    void set_time_scale(float s) { scale_ = s < 0 ? 0 : s; }
    // The scaled clock: advanced by each frame's scaled delta at the start of the frame.
    double time() const { return scaled_; }
    double unscaled_time() const { return unscaled_; }
    uint64_t frame_count() const { return frame_; }

    // Start of a frame at unscaled time t.
    void begin_frame(double t) {
        if (started_) {
            dt_ = t - unscaled_;
            ++frame_;
        } else {
            dt_ = 0;
            started_ = true;
        }
        unscaled_ = t;
        scaled_ += dt_ * scale_;
    }

private:
    double dt_ = 0;
    double unscaled_ = 0;
    double scaled_ = 0;
    float scale_ = 1;
    uint64_t frame_ = 0;
    bool started_ = false;
};

// Where the fastest run of each level is kept, under a name such as "best-F0": its replay, which
// the game can play back, and the ghost of its machine. The front end provides it; without one
// (a test, a run with no progress file) nothing is kept.
class Recorder;

class BestRuns {
public:
    virtual ~BestRuns() = default;
    // The recording that a kept run is cut from; none, and nothing is kept.
    virtual void set_recorder(Recorder* r) = 0;
    // Keeps the current scene's run and its ghost (the ghost file's text).
    virtual bool keep(const std::string& name, const std::string& ghost) = 0;
    virtual bool has(const std::string& name) const = 0;
    // The ghost file's text, or empty (none kept, or watching a replay).
    virtual std::string ghost(const std::string& name) const = 0;
    // Plays the kept run, then comes back to the main menu; false, with a line on stderr, when
    // it cannot be played.
    virtual bool watch(const std::string& name) = 0;
    virtual bool watching() const = 0;
};

class App {
public:
    virtual ~App() = default;
    // Quits after the current frame; the engine flushes the prefs first.
    void quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }
    // Opens a link with the system: never through a shell. Headless runs only record it.
    void open_url(const std::string& url) {
        urls_.push_back(url);
        if (observer_) observer_(url);
        if (opener_) opener_(url);
    }
    const std::vector<std::string>& opened_urls() const { return urls_; }
    void set_url_opener(std::function<void(const std::string&)> f) { opener_ = std::move(f); }
    // Sees every opened link (the engine traces them), whatever the opener.
    void set_url_observer(std::function<void(const std::string&)> f) { observer_ = std::move(f); }
    // Keeps the run so far as a replay in the player's own folder. Returns where it went, or an
    // empty string when this run keeps no recording or the file could not be written.
    std::string save_replay() { return replay_saver_ ? replay_saver_() : std::string(); }
    void set_replay_saver(std::function<std::string()> f) { replay_saver_ = std::move(f); }
    // Where replays are kept: "replays" beside the progress file in use. Empty when the run
    // keeps no progress file.
    const std::string& replay_folder() const { return replay_folder_; }
    // The level bests' runs, when the front end keeps them. The ghost's text is only made for
    // a run that is kept.
    bool keep_best_run(const std::string& name, const std::function<std::string()>& ghost) {
        return best_runs_ && best_runs_->keep(name, ghost());
    }
    bool has_best_run(const std::string& name) const { return best_runs_ && best_runs_->has(name); }
    std::string best_ghost(const std::string& name) const {
        return best_runs_ ? best_runs_->ghost(name) : std::string();
    }
    bool watch_best_run(const std::string& name) { return best_runs_ && best_runs_->watch(name); }
    // A kept run is being played back: what happens in it is not the player's.
    bool watching() const { return best_runs_ && best_runs_->watching(); }
    void set_best_runs(BestRuns* b) { best_runs_ = b; }
    BestRuns* best_runs() const { return best_runs_; }
    void set_replay_folder(std::string folder) { replay_folder_ = std::move(folder); }
    // The player has won something worth keeping: a host whose storage may be cleared under
    // pressure (a browser's) asks to keep it for good. Headless runs only count the asks.
    void keep_progress() {
        ++keep_asks_;
        if (keeper_) keeper_();
    }
    int keep_progress_asks() const { return keep_asks_; }
    void set_progress_keeper(std::function<void()> f) { keeper_ = std::move(f); }

private:
    bool quit_ = false;
    std::vector<std::string> urls_;
    std::function<void(const std::string&)> opener_;
    std::function<void(const std::string&)> observer_;
    std::function<std::string()> replay_saver_;
    std::string replay_folder_;
    std::function<void()> keeper_;
    int keep_asks_ = 0;
    BestRuns* best_runs_ = nullptr;
};

class DebugLog {
public:
    void log(std::string_view line) {
        if (capture_) lines_.emplace_back(line);
        if (sink_) {
            std::fwrite(line.data(), 1, line.size(), sink_);
            std::fputc('\n', sink_);
        }
    }
    void set_sink(std::FILE* f) { sink_ = f; }
    void set_capture(bool on) { capture_ = on; }
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::FILE* sink_ = nullptr;
    bool capture_ = false;
    std::vector<std::string> lines_;
};

}  // namespace platform
