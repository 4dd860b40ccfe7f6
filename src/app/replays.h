#pragma once
// Where recorded runs go: --record FILE at the end of the run, and the Save replay button into
// "replays" beside the progress file in use, one file per press. Both are written whole or not
// at all (by temporary file, sync and rename), never through a symbolic link, and never over
// the progress file or the files that keep it.
#include <string>
#include <vector>

namespace platform {
class Engine;
class Recorder;
}  // namespace platform

namespace app {

// The replays folder beside a progress file.
std::string replay_folder_for(const std::string& prefs_file);

// Why a recording may not go to `path`, or empty when it may. `stores` are the progress files
// the run could touch; neither they nor their backups and locks are ever written over.
std::string why_not_a_recording(const std::string& path, const std::vector<std::string>& stores);

// Writes the recording into `folder` (made if missing) under a name from the date and time;
// returns the file's path, or an empty string with one line on stderr when it cannot.
std::string save_replay_into(const platform::Recorder& r, const std::string& folder);

// Lets the game's Save replay button keep this recording in the run's replay folder.
void offer_replays(platform::Engine& e, const platform::Recorder& r);

// Writes --record's file; false (with a line on stderr) when it cannot.
bool write_record(const platform::Recorder& r, const std::string& path);

}  // namespace app
