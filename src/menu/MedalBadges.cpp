/*
 * Fills the medal, time and ghost labels from the prefs store whenever their object is shown, so a
 * best made since the last showing appears without a cached copy to refresh. The mode string
 * becomes one letter, which selects the stored best and names the kept run. Watching that run
 * raises a handoff flag, which mainmenu::start() takes up and clears when the menu opens again.
 */
#include "menu/MedalBadges.h"

#include <cstdio>

#include "platform/runtime/engine.h"
#include "state/handoff.h"
#include "state/medals.h"
#include "state/settings.h"

namespace game {

using namespace platform;

namespace {
// A string that is not exactly one character long, such as "" or "FL", gives '?', which
// level_list_request() answers with its spare flag.
char letter(const std::string& mode) { return mode.size() == 1 ? mode[0] : '?'; }

// The mode's request to the main menu to open its level list on the way back; a mode letter
// of no mode asks for nothing.
bool& level_list_request(char mode) {
    static bool none = false;
    switch (mode) {
        case 'F':
            return handoff::levelpanelF;
        case 'L':
            return handoff::levelpanelL;
        case 'E':
            return handoff::levelpanelE;
        default:
            return none;
    }
}
}  // namespace

void LevelMedal::describe(ComponentTypeBuilder<LevelMedal>& t) {
    t.field("mode", &LevelMedal::mode)
        .field("level", &LevelMedal::level)
        .field("medallabel", &LevelMedal::medallabel)
        .field("timelabel", &LevelMedal::timelabel)
        .field("watchbutton", &LevelMedal::watchbutton)
        .field("watchlabel", &LevelMedal::watchlabel)
        .handler("watch", &LevelMedal::watch);
}

void LevelMedal::on_enable() {
    const Best b = read_best(prefs(), letter(mode), level);
    medallabel->set_text(medal_title(b.medal));
    medallabel->color = medal_color(b.medal);
    // Stays empty for a level without a time, which blanks the label; a time of 42.37 shows as
    // "42.4 s".
    char t[32] = "";
    if (b.has_time()) std::snprintf(t, sizeof t, "%.1f s", static_cast<double>(b.time));
    timelabel->set_text(t);
    watchlabel->set_text("Watch");
    watchbutton.set_active(app().has_best_run(best_run_name(letter(mode), level)));
}

void LevelMedal::watch() {
    bool& request = level_list_request(letter(mode));
    // Asked before the run starts, so that the menu it comes back to opens this list.
    const bool before = request;
    request = true;
    if (app().watch_best_run(best_run_name(letter(mode), level))) return;
    // Put back rather than cleared, so that a request already waiting survives a run that could
    // not start.
    request = before;
    watchlabel->set_text("Cannot play");
}

void ModeMedals::describe(ComponentTypeBuilder<ModeMedals>& t) {
    t.field("mode", &ModeMedals::mode).field("label", &ModeMedals::label);
}

void ModeMedals::on_enable() {
    const MedalCount n = count_medals(prefs(), letter(mode));
    char text[64] = "";
    if (n.gold + n.silver + n.bronze > 0)
        std::snprintf(text, sizeof text, "Gold %d  Silver %d  Bronze %d", n.gold, n.silver,
                      n.bronze);
    label->set_text(text);
}

void GhostOption::describe(ComponentTypeBuilder<GhostOption>& t) {
    t.field("label", &GhostOption::label).handler("toggle", &GhostOption::toggle);
}

void GhostOption::on_enable() {
    label->set_text(Settings::load(prefs()).ghost ? "Ghost of your best: On"
                                                  : "Ghost of your best: Off");
}

void GhostOption::toggle() {
    // The whole record is loaded, so the other settings go back as they stood; on_enable() then
    // takes the label from the store.
    Settings s = Settings::load(prefs());
    s.ghost = !s.ghost;
    s.save(prefs());
    on_enable();
}

}  // namespace game
