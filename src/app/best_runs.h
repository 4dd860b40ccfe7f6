#pragma once
// The fastest run of each level, kept in the replays folder beside the progress file in use:
// "best-F0.txt", the level's part of the recording, a script that plays the level again from
// its start, and "best-F0.ghost", the poses of its machine. Both are written whole or not at
// all. Watching one plays it on a store of its own, so that nothing in it reaches the player's
// progress, and then goes back to the main menu.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/services.h"

namespace platform {
class Engine;
class HeadlessRunner;
class Prefs;
}  // namespace platform

namespace app {

class BestRunFiles : public platform::BestRuns {
public:
    // Keeps its files in `folder`, and is the engine's keeper of best runs while it lives.
    BestRunFiles(platform::Engine& e, std::string folder);
    ~BestRunFiles() override;

    void set_recorder(platform::Recorder* r) override { recorder_ = r; }
    bool keep(const std::string& name, const std::string& ghost) override;
    bool has(const std::string& name) const override;
    std::string ghost(const std::string& name) const override;
    bool watch(const std::string& name) override;
    bool watching() const override { return runner_ != nullptr; }

    // A front end that runs its frames through step() lets the player watch kept runs; without
    // one (a headless run, a script) Watch plays nothing.
    void allow_watching(bool on) { watchable_ = on; }
    // While watching, the front end runs each frame through this instead of the engine.
    void step(double t);
    // Ends the watching at once (a key or a click in the window).
    void stop();

    static constexpr size_t kMaxFile = 32u << 20;
    // How long the end of a watched run stays on screen before the menu comes back.
    static constexpr double kLinger = 2.5;

private:
    std::string path_of(const std::string& name, const char* ext) const;
    // Gives back what the watching took; then the main menu, unless the run never started.
    void end_watch(bool to_menu);

    platform::Engine& engine_;
    std::string folder_;
    platform::Recorder* recorder_ = nullptr;
    // While watching: the runner that plays the run, and what to give back after.
    std::unique_ptr<platform::HeadlessRunner> runner_;
    std::unique_ptr<platform::Prefs> players_prefs_;
    std::vector<int> statics_;
    std::function<void()> pointer_phase_;
    int screen_w_ = 0, screen_h_ = 0;
    bool mobile_ = false;
    double ends_at_ = -1;
    bool watchable_ = false;
    std::string watched_;
};

}  // namespace app
