#pragma once
// Where recorded runs go: --record FILE at the end of the run, and the Save replay button into
// the player's data folder, one file per press.
#include <string>

namespace platform {
class Engine;
class Recorder;
}  // namespace platform

namespace app {

// Writes the recording into `folder` (made if missing) under a name from the date and time;
// returns the file's path, or an empty string with one line on stderr when it cannot.
std::string save_replay_into(const platform::Recorder& r, const std::string& folder);

// Lets the game's Save replay button keep this recording in the player's folder.
void offer_replays(platform::Engine& e, const platform::Recorder& r);

// Writes --record's file; false (with a line on stderr) when it cannot.
bool write_record(const platform::Recorder& r, const std::string& path);

}  // namespace app
