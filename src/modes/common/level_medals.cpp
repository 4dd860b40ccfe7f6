#include "modes/common/level_medals.h"

#include <cstdio>

#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"
#include "state/settings.h"

namespace game {

using namespace platform;

namespace {
void collect_coins(GameObject* o, std::vector<ObjectRef>& out) {
    if (!o) return;
    if (o->tag() == "coin") out.push_back(o->ref());
    for (auto& c : o->children()) collect_coins(c.get(), out);
}

float at(const std::vector<float>& v, int level) {
    return level >= 0 && level < static_cast<int>(v.size()) ? v[static_cast<size_t>(level)] : 0;
}

std::string seconds(float t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(t));
    return buf;
}

}  // namespace

void LevelRun::describe(ComponentTypeBuilder<LevelRun>& t) {
    t.field("mode", &LevelRun::mode)
        .field("gold", &LevelRun::gold)
        .field("silver", &LevelRun::silver)
        .field("bronze", &LevelRun::bronze)
        .field("levels", &LevelRun::levels)
        .field("instructionpanel", &LevelRun::instructionpanel)
        .field("pausepanel", &LevelRun::pausepanel)
        .field("congratspanel", &LevelRun::congratspanel)
        .field("ghost", &LevelRun::ghost);
}

Targets LevelRun::targets() const {
    return {at(gold, level()), at(silver, level()), at(bronze, level())};
}

// The machine the player works: the one driven, or in a level where none is driven (an
// excavator on its tracks), the first one shown.
ObjectRef LevelRun::machine() const {
    if (ObjectRef driven = vehicles().active_vehicle().object()) return driven;
    ObjectRef shown;
    scene().for_each_object([&](GameObject* o) {
        if (!shown && o->active_in_hierarchy() && o->tag() == "Player") shown = o->ref();
    });
    return shown;
}

std::string LevelRun::best_name() const { return best_run_name(mode_letter(), level()); }

void LevelRun::start() {
    collect_coins(levels[level()].ptr(), coins_);
    if (level() < 0 || level() > 4 || !Settings::load(prefs()).ghost) return;
    const std::string text = app().best_ghost(best_name());
    platform::GhostTrack track;
    std::string error;
    // A kept ghost was checked as it was read; it may still not fit this scene (a level
    // changed since it was recorded), and then none drives.
    if (!text.empty() && platform::GhostTrack::parse(text, track, error))
        ghost->set_track(std::move(track), error);
    ghost->show_at(0);
}

void LevelRun::update() {
    const bool paused = pausepanel.active_in_hierarchy();
    if (!running_ && !finished_) {
        // The clock starts once the briefing is closed; the frame of the OK itself ran before it.
        running_ = !instructionpanel[level()].active_in_hierarchy();
        if (running_) poses_.sample(0, machine());
        return;
    }
    if (running_ && congratspanel.active_in_hierarchy()) {
        running_ = false;
        finished_ = true;
    }
    if (paused) return;
    const float dt = time().delta_time();
    ghost_time_ += dt;
    ghost->show_at(ghost_time_);
    if (!running_) return;
    elapsed_ += dt;
    if (poses_.due(elapsed_)) poses_.sample(elapsed_, machine());
}

int LevelRun::coins_taken() const {
    int n = 0;
    for (const ObjectRef& c : coins_)
        if (!c || c.is_being_destroyed()) ++n;
    return n;
}

const RunOutcome& LevelRun::finish() {
    if (recorded_) return outcome_;
    recorded_ = true;
    // A level number outside 0..4 has no bests to keep.
    if (level() < 0 || level() > 4) return outcome_;
    // A complete panel without a congratulations before it still ends the clock here.
    running_ = false;
    finished_ = true;
    outcome_ = record_run(prefs(), mode_letter(), level(), targets(), elapsed_, coins_taken(),
                          all_coins());
    // A kept run played back again is not the player's: it keeps nothing.
    if (outcome_.new_best && !app().watching()) {
        char line[64];
        std::snprintf(line, sizeof line, "best %c%d %.2f %s", mode_letter(), level(),
                      static_cast<double>(elapsed_), medal_name(outcome_.medal));
        Engine::current().trace().line(line);
        app().keep_best_run(best_name(), [this] { return poses_.text(); });
    }
    return outcome_;
}

void RunResult::describe(ComponentTypeBuilder<RunResult>& t) {
    t.field("run", &RunResult::run)
        .field("timelabel", &RunResult::timelabel)
        .field("medallabel", &RunResult::medallabel)
        .field("nextlabel", &RunResult::nextlabel)
        .field("newbest", &RunResult::newbest);
}

void RunResult::on_enable() {
    const RunOutcome& o = run->finish();
    std::string time = "Time " + seconds(run->elapsed());
    if (!o.new_best && o.best.has_time()) time += "\nBest " + seconds(o.best.time);
    timelabel->set_text(time);
    medallabel->set_text(o.medal == kNoMedal ? std::string("No medal")
                                             : std::string(medal_title(o.medal)) + " medal");
    medallabel->color = medal_color(o.medal);
    nextlabel->set_text(o.next);
    newbest.set_active(o.new_best);
}

}  // namespace game
