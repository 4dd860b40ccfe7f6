#pragma once
// A recording of a run as an input script that the headless runner plays back exactly: the
// store's values at the start, then every pointer call, every change of the driving input, the
// screen and the touch flag, every key a "press a key" capture took, each stamped with the frame it
// reached the game in ("@120 ..."). The engine is deterministic, so the same inputs on the same
// frames give the same run.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/vehicle/vehicles.h"

namespace platform {

class Engine;

class Recorder {
public:
    // Listens from the next frame on. Whatever feeds the pointer phase (a window, a script
    // runner) must be in place first: the recorder runs it and then reads what it did.
    explicit Recorder(Engine& e);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // While paused nothing is recorded (a kept run being watched is not the player's input).
    void set_paused(bool on) { paused_ = on; }
    // A script line that is not input (a script's set-int, move or put) kept as it is.
    void note(const std::string& verb_and_args);
    // The script so far, closed by checks that the replay ends where this run is now: the same
    // scene and the same whole numbers in the store.
    std::string script() const;
    // Writes the script by temporary file, sync and rename: a file already at `path` stays as
    // it was when the write fails, and nothing is left beside it.
    bool save(const std::string& path, std::string& error) const;

    // The part of the recording since the current scene began, as a script of its own: the
    // store and the whole-number statics as they were then, the scene loaded by name, and the
    // input since, closed by the same checks. Played from any scene, it plays that scene again.
    std::string scene_script() const;

private:
    void pointer_phase();
    void line(const std::string& what);
    long frame() const;
    // The store's values as start lines, and the statics' too.
    std::string start_lines(bool with_statics) const;
    std::string closing_checks(long at) const;

    Engine& engine_;
    std::function<void()> inner_;
    std::string text_;
    VehicleInput input_;
    int width_ = 0, height_ = 0;
    bool mobile_ = false;
    bool begun_ = false;
    bool paused_ = false;
    bool in_pointer_phase_ = false;
    std::vector<int> captures_;  // codes a capture took since the last frame
    unsigned long long first_ = 0;
    // The current scene's own part: what it began with, and its lines with frames counted
    // from the scene's load (its first frame is @1).
    uint64_t scene_serial_ = 0;
    unsigned long long scene_first_ = 0;
    std::string scene_head_, scene_text_;
};

}  // namespace platform
