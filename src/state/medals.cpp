/*
 * Grades a finished run, keeps the best time, coins and medal of each level in the store, and
 * words what the next medal asks for. record_run gets the medal from medal_for, loads the old
 * bests through read_best and writes just the values that improved. Reading and writing both build
 * their keys with best_key, so they cannot drift apart. The three bests are kept independently and
 * may come from different runs.
 */
#include "state/medals.h"

#include <cmath>
#include <cstdio>

#include "platform/prefs/prefs.h"
#include "state/handoff.h"

namespace game {

const char* medal_name(int medal) {
    static const char* names[] = {"none", "bronze", "silver", "gold"};
    // A number outside 1..3 falls back to entry 0, so it never indexes past the array.
    return medal >= kBronze && medal <= kGold ? names[medal] : names[0];
}

const char* medal_title(int medal) {
    static const char* titles[] = {"", "Bronze", "Silver", "Gold"};
    return medal >= kBronze && medal <= kGold ? titles[medal] : titles[0];
}

platform::Color medal_color(int medal) {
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

std::string best_run_name(char mode, int level) {
    return std::string("best-") + mode + std::to_string(level);
}

int medal_for(const Targets& t, float time, int coins, int all_coins) {
    // The negated test also refuses NaN, which compares false with everything; infinity needs the
    // second test.
    if (!(time > 0) || !std::isfinite(time)) return kNoMedal;
    // With gold 30 and silver 40, a run of 25 s with 1 of 2 coins fails here and drops to silver.
    // In a level without coins 0 >= 0 holds, so time alone decides.
    if (time <= t.gold && coins >= all_coins) return kGold;
    if (time <= t.silver) return kSilver;
    if (time <= t.bronze) return kBronze;
    return kNoMedal;
}

std::string best_key(char mode, int level, const char* what) {
    return std::string("best.") + mode + std::to_string(level) + "." + what;
}

Best read_best(const platform::Prefs& p, char mode, int level) {
    Best b;
    const float t = p.get_float(best_key(mode, level, "time"));
    if (std::isfinite(t) && t > 0) b.time = t;
    const int c = p.get_int(best_key(mode, level, "coins"));
    if (c > 0) b.coins = c;
    const int m = p.get_int(best_key(mode, level, "medal"));
    if (m >= kBronze && m <= kGold) b.medal = m;
    return b;
}

namespace {
// Tenths of a second, rounded up so that "0.0 s faster" never shows for a near miss.
std::string seconds_short(float by) {
    char buf[32];
    // Taking off 1e-6 stops float error from adding a tenth: 0.3f times 10 is slightly above 3 and
    // would round up to 0.4, but gives 0.3. A real remainder still rounds up, 4.21 to 4.3.
    std::snprintf(buf, sizeof buf, "%.1f", std::ceil(static_cast<double>(by) * 10 - 1e-6) / 10);
    return buf;
}
}  // namespace

RunOutcome record_run(platform::Prefs& p, char mode, int level, const Targets& t, float time,
                      int coins, int all_coins) {
    RunOutcome out;
    out.medal = medal_for(t, time, coins, all_coins);
    // Read before any write below, since each comparison needs the bests from before this run.
    const Best before = read_best(p, mode, level);
    out.best = before;
    if (time > 0 && std::isfinite(time) && (!before.has_time() || time < before.time)) {
        out.new_best = true;
        out.best.time = time;
        p.set_float(best_key(mode, level, "time"), time);
    }
    if (coins > before.coins) {
        out.best.coins = coins;
        p.set_int(best_key(mode, level, "coins"), coins);
    }
    // Medal numbers rise with their worth, so a plain comparison keeps the better one.
    if (out.medal > before.medal) {
        out.best.medal = out.medal;
        p.set_int(best_key(mode, level, "medal"), out.medal);
    }
    switch (out.medal) {
        case kGold:
            if (all_coins > 0) out.next = "Every coin taken";
            break;
        case kSilver:
            // A silver run within the gold time can only have missed coins, so the text names
            // those instead of seconds.
            out.next = time <= t.gold ? "Gold needs every coin: " + std::to_string(coins) + " of " +
                                            std::to_string(all_coins) + " taken"
                                      : "Gold: " + seconds_short(time - t.gold) + " s faster";
            break;
        case kBronze:
            out.next = "Silver: " + seconds_short(time - t.silver) + " s faster";
            break;
        default:
            out.next = "Bronze: " + seconds_short(time - t.bronze) + " s faster";
            break;
    }
    return out;
}

MedalCount count_medals(const platform::Prefs& p, char mode) {
    MedalCount n;
    for (int level = 0; level < 5; ++level) switch (read_best(p, mode, level).medal) {
            case kGold:
                ++n.gold;
                break;
            case kSilver:
                ++n.silver;
                break;
            case kBronze:
                ++n.bronze;
                break;
            default:
                break;
        }
    return n;
}

int current_level(char mode) {
    switch (mode) {
        case 'F':
            return handoff::levelnoF;
        case 'L':
            return handoff::levelnoL;
        case 'E':
            return handoff::levelnoE;
        default:
            return -1;
    }
}

}  // namespace game
