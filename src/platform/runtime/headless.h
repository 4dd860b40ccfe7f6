#pragma once
// The headless frame loop and its input scripts. Frame k runs at k/60 s (computed from k, not
// summed). A script has one command a line, "T COMMAND ARGS", run in the pointer phase of the
// first frame at or after time T, as a player would; "@N" for T is frame N, at N/60 s, and
// blank lines and lines starting with # are skipped. The commands are the table in
// HeadlessRunner::verbs() (headless.cpp): each one's arguments and their kinds, whether a
// recording keeps it as written, what it does, and its help, which `script_help()` prints
// (sitework --help shows it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/math.h"

namespace platform {

class BoxCollider;
class Engine;
class GameObject;
class Input;
class Recorder;

struct ScriptCommand {
    double time = 0;
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

class HeadlessRunner {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    // The latest time a run or a script line may name: a day of play, so that a typo such as
    // 1e308 is an error rather than a run that never ends.
    static constexpr double kMaxTime = 86400.0;
    // Whether the runner feeds the engine's pointer phase itself, or a loop that runs the frames
    // and has its own input (the window's soak) hands it each frame.
    enum class Hook { PointerPhase, None };
    explicit HeadlessRunner(Engine& e, Hook hook = Hook::PointerPhase);
    ~HeadlessRunner();

    // Parses a script; false with a message naming the line on a syntax error.
    // `offset` shifts the script's times: 0 means from the start of the run, now() means
    // from this frame on (a script added mid-run).
    bool load_script(const std::string& text, std::string& error, double offset = 0);
    // A script file: a regular file of at most kMaxScriptSize bytes, refused unread otherwise.
    bool load_script_file(const std::string& path, std::string& error, double offset = 0);
    static constexpr std::size_t kMaxScriptSize = 16 << 20;

    // Runs one frame at time k/60.
    void step();
    // For a runner without the hook: the script's input in the pointer phase of frame `frame`,
    // which the caller runs.
    void pointer_phase_of(uint64_t frame) {
        frame_ = frame;
        pointer_phase();
    }
    // Goes on from frame k: a runner that takes over a run already going keeps its clock.
    void set_frame(uint64_t k) { frame_ = k; }
    // Runs frames while their time is at most `seconds`, or until quit or a script error.
    // Returns false on a script error (error() tells which line).
    bool run_until(double seconds);
    // Runs until the script is used up, then `tail` seconds more.
    bool run_script(double tail = 0);
    double now() const { return static_cast<double>(frame_) * kFrame; }
    uint64_t frame() const { return frame_; }
    const std::string& error() const { return error_; }
    bool script_done() const;

    // Script verbs, also usable from tests. Called between frames, their touches reach the game
    // in the next frame's pointer phase.
    bool click(const std::string& name);
    bool press(const std::string& name);
    bool release(const std::string& name);
    bool put(const std::string& vehicle, const std::string& target);
    // Keeps the commands that are not input (set-int, move, put...) in this recording too.
    void set_recorder(Recorder* r) { recorder_ = r; }
    // Every command with its arguments and what it does, for --help.
    static std::string script_help();

private:
    struct Pending {  // a release or a drag still going
        enum class Kind { Release, Drag } kind;
        int finger;
        Vec2 from, to;
        double start, end;
    };
    bool parse_script(const std::string& text, std::string& error, double offset);
    void pointer_phase();
    // Feeds pointer input now if in the pointer phase, else at the start of the next one.
    void send(std::function<void(Input&)> touch);
    // What a command's argument must be: checked as the script is read.
    enum class Arg : uint8_t {
        Text,
        Key,  // a key of the store, no longer than it takes
        Int,
        Float,    // finite, as the store keeps it
        Real,     // any finite number
        Seconds,  // a length of time, from 0 to kMaxTime
    };
    // One command of the script language, and all there is to know of it.
    struct Verb {
        const char* name;
        std::vector<Arg> args;  // as many at most
        size_t min_args;        // the rest may be left out
        bool recorded;          // a recording keeps it as written (it is not input)
        // What it does when its time comes; none for what is done as the script is read.
        bool (HeadlessRunner::*run)(const ScriptCommand&);
        const char* usage;  // its arguments, for the help
        const char* help;
    };
    static const std::vector<Verb>& verbs();
    static const Verb* find_verb(const std::string& name);
    bool execute(const ScriptCommand& c);
    // Empty when every argument of the command reads as its verb needs, else what is wrong.
    static std::string bad_argument(const Verb& verb, const ScriptCommand& c);
    bool do_click(const ScriptCommand& c);
    bool do_press(const ScriptCommand& c);
    bool do_release(const ScriptCommand& c);
    bool do_slide(const ScriptCommand& c);
    bool do_drag(const ScriptCommand& c);
    bool do_put(const ScriptCommand& c);
    bool do_move(const ScriptCommand& c);
    bool do_drive(const ScriptCommand& c);
    bool do_drive_to(const ScriptCommand& c);
    bool do_stop(const ScriptCommand& c);
    bool do_pointer(const ScriptCommand& c);
    bool do_input(const ScriptCommand& c);
    bool do_screen(const ScriptCommand& c);
    bool do_mobile(const ScriptCommand& c);
    bool do_capture(const ScriptCommand& c);
    bool do_scene(const ScriptCommand& c);
    bool do_set(const ScriptCommand& c);
    bool do_quit(const ScriptCommand& c);
    bool do_expect_shown(const ScriptCommand& c);
    bool do_expect_int(const ScriptCommand& c);
    bool do_expect_scene(const ScriptCommand& c);
    GameObject* shown_ui(const std::string& name);
    Vec2 centre_of(GameObject* o);
    bool fail(const ScriptCommand& c, const std::string& what);
    bool steer_drive();
    struct Drive {
        ScriptCommand cmd;
        std::string target;
        Vec3 goal{0, 0, 0};
        bool point = false;
        bool stopping = false;
        bool active = false;
        float speed = 1;
        double started = 0, deadline = 0;
        // Looked up once and kept while they stay: the target, its volume, and the driven
        // vehicle's own solid boxes.
        ObjectRef target_obj;
        Ref<BoxCollider> volume;
        ObjectRef boxes_of;
        std::vector<Ref<BoxCollider>> boxes;
    };
    Drive drive_;
    Recorder* recorder_ = nullptr;
    double shift_ = 0;  // script time added by drives that held the clock

    Engine& engine_;
    Hook hook_;
    uint64_t frame_ = 0;
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    std::vector<Pending> pending_;
    std::map<std::string, int> held_;  // button name -> finger
    int next_finger_ = 1;
    std::string error_;
    bool failed_ = false;
    bool in_pointer_phase_ = false;
    std::vector<std::function<void(Input&)>> queued_;
};

}  // namespace platform
