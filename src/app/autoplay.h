#pragma once
#include <string>

namespace platform {
class Engine;
}
namespace app {
// Plays every level to its end through the real input path: for each run listed in
// content/solutions/autoplay.json it enters the level from the main menu with the run's
// "enter" script, plays the level's solution script, and prints a line per level.
// Returns 0 when every level was won. With `only`, plays just the run of that name.
int run_autoplay(platform::Engine& engine, const std::string& only = "");
}  // namespace app
