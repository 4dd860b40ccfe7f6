#include "modes/common/level_medals.h"

#include <cstdio>

#include "platform/core/engine.h"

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

// The medals' own colours, for the labels that name them.
Color medal_color(int medal) {
    switch (medal) {
        case kGold:
            return {1.0f, 0.82f, 0.2f, 1};
        case kSilver:
            return {0.85f, 0.88f, 0.92f, 1};
        case kBronze:
            return {0.85f, 0.55f, 0.3f, 1};
        default:
            return {0.75f, 0.75f, 0.75f, 1};
    }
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
        .field("congratspanel", &LevelRun::congratspanel);
}

Targets LevelRun::targets() const {
    return {at(gold, level()), at(silver, level()), at(bronze, level())};
}

void LevelRun::start() { collect_coins(levels[level()].ptr(), coins_); }

void LevelRun::update() {
    if (finished_) return;
    if (!running_) {
        // The clock starts once the briefing is closed; the frame of the OK itself ran before it.
        running_ = !instructionpanel[level()].active_in_hierarchy();
        return;
    }
    if (congratspanel.active_in_hierarchy()) {
        running_ = false;
        finished_ = true;
        return;
    }
    if (!pausepanel.active_in_hierarchy()) elapsed_ += time().delta_time();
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
    if (outcome_.new_best) {
        char line[64];
        std::snprintf(line, sizeof line, "best %c%d %.2f %s", mode_letter(), level(),
                      static_cast<double>(elapsed_), medal_name(outcome_.medal));
        Engine::current().trace().line(line);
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
    if (!o.new_best && o.best.has_time()) time += "    Best " + seconds(o.best.time);
    timelabel->set_text(time);
    medallabel->set_text(o.medal == kNoMedal ? std::string("No medal")
                                             : std::string(medal_title(o.medal)) + " medal");
    medallabel->color = medal_color(o.medal);
    nextlabel->set_text(o.next);
    newbest.set_active(o.new_best);
}

}  // namespace game
