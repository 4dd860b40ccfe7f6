#pragma once
// Medals and personal bests. Each level has a gold, a silver and a bronze time; a run earns the
// best medal whose time it beat, gold only with every coin of the level taken. The store keeps,
// per level, "best.MN.time" (float seconds), "best.MN.coins" (the most coins of one run) and
// "best.MN.medal" (0 none, 1 bronze, 2 silver, 3 gold), M the mode letter and N the level
// number. A best only ever gets better: a slower run leaves the time, fewer coins leave the
// coins, and a medal is never taken away.
#include <string>

#include "platform/core/math.h"

namespace platform {
class Prefs;
}

namespace game {

enum Medal { kNoMedal = 0, kBronze = 1, kSilver = 2, kGold = 3 };

struct Targets {
    float gold = 0, silver = 0, bronze = 0;  // seconds; gold <= silver <= bronze
};

// "none", "bronze", "silver", "gold".
const char* medal_name(int medal);
// "Gold", "Silver", "Bronze", or "" for no medal.
const char* medal_title(int medal);

// The medal's own colour, for the labels that name it (grey for none).
platform::Color medal_color(int medal);
// The name a level's best run is kept under: "best-F0".
std::string best_run_name(char mode, int level);

// The medal of a run of `time` seconds that took `coins` of the level's `all_coins`.
int medal_for(const Targets& t, float time, int coins, int all_coins);

// "best.F0.time" and its siblings; `what` is "time", "coins" or "medal".
std::string best_key(char mode, int level, const char* what);

struct Best {
    float time = 0;  // 0: no best yet
    int coins = 0;
    int medal = kNoMedal;
    bool has_time() const { return time > 0; }
};

// What the store holds for a level. Damaged values (a negative or not finite time, a medal out
// of 0..3) read as no best, so that a hand-edited store cannot show a medal nobody won.
Best read_best(const platform::Prefs& p, char mode, int level);

struct RunOutcome {
    int medal = kNoMedal;   // of this run
    bool new_best = false;  // the fastest run of the level so far (or the first)
    Best best;              // what the store holds now
    // What the next medal up asked for: "Silver: 4.2 s faster", "Gold needs every coin: 1 of 2
    // taken"; for gold, that every coin was taken (empty in a level without coins).
    std::string next;
};

// Keeps a finished run's bests in the store and says how it went.
RunOutcome record_run(platform::Prefs& p, char mode, int level, const Targets& t, float time,
                      int coins, int all_coins);

// The medals won in one mode, counted for its tile: how many golds, silvers and bronzes.
struct MedalCount {
    int gold = 0, silver = 0, bronze = 0;
};
MedalCount count_medals(const platform::Prefs& p, char mode);

// The current level number of a mode ('F', 'L', 'E'); -1 for any other letter.
int current_level(char mode);

}  // namespace game
