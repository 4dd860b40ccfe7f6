#pragma once
// A level's clock, targets and result. `LevelRun` sits in each gameplay scene: it times the run
// from the briefing's OK to the congratulations, leaving out the time the pause panel is open,
// counts the level's coins and holds the level's gold, silver and bronze times. `RunResult` sits
// on the level-complete panel: when the panel opens it keeps the run's bests and shows the time,
// the medal and what the next medal asked for. While the level plays, the machine's poses are
// sampled for a ghost, and the ghost of the best run so far (when the settings want one) drives
// beside the player on the same clock.
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/runtime/ghost.h"
#include "platform/ui/ui.h"
#include "state/medals.h"

namespace game {

class LevelRun : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<LevelRun>& t);
    void start() override;
    void update() override;

    std::string mode;  // "F", "L" or "E"
    // The targets in seconds, by level number.
    std::vector<float> gold, silver, bronze;
    // By level number: the level roots (their coins count) and the briefings.
    platform::RefList<platform::ObjectRef> levels;
    platform::RefList<platform::ObjectRef> instructionpanel;
    platform::ObjectRef pausepanel;
    platform::ObjectRef congratspanel;
    platform::Ref<platform::Ghost> ghost;

    char mode_letter() const { return mode.size() == 1 ? mode[0] : '?'; }
    int level() const { return current_level(mode_letter()); }
    Targets targets() const;
    // Seconds of the run so far; it stops counting at the congratulations.
    float elapsed() const { return elapsed_; }
    bool running() const { return running_; }
    bool finished() const { return finished_; }
    int coins_taken() const;
    int all_coins() const { return static_cast<int>(coins_.size()); }
    // The name the level's best run is kept under: "best-F0".
    std::string best_name() const;
    const platform::GhostRecorder& ghost_recording() const { return poses_; }

    // The run's outcome, kept in the store the first time it is asked in this scene.
    const RunOutcome& finish();

private:
    platform::ObjectRef machine() const;
    std::vector<platform::ObjectRef> coins_;
    platform::GhostRecorder poses_;
    float elapsed_ = 0;
    float ghost_time_ = 0;  // goes on after the player's finish, so that a slower ghost ends too
    bool running_ = false, finished_ = false, recorded_ = false;
    RunOutcome outcome_;
};

class RunResult : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<RunResult>& t);
    void on_enable() override;

    platform::Ref<LevelRun> run;
    platform::Ref<platform::Text> timelabel;
    platform::Ref<platform::Text> medallabel;
    platform::Ref<platform::Text> nextlabel;
    platform::ObjectRef newbest;
};

}  // namespace game
