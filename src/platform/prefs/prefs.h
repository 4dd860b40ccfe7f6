#pragma once
// The player's progress store: a table of string keys, each holding one 32-bit int or one 32-bit
// float. Reads and writes work on memory; flush() makes the table durable in one JSON file.
//
// The file is the player's progress, so it is handled with care: a save goes to a temporary
// file that is synced and renamed over the old one (a crash leaves either the old or the new
// file, never half of one), the previous good file is kept as `<file>.bak`, and a damaged file
// of ours is renamed aside rather than overwritten. At a path the player named, what holds
// something else (a folder, a device, a pipe, another program's file, anything over
// kMaxFileSize) is refused and left exactly as it is; the file at the game's own default place
// is always ours, so whatever damage it has, it is set aside and the game goes on. A symbolic
// link is followed, so the link itself stays in place.
//
// One store has one writer: a lock on `<file>.lock` is held for as long as the store lives. A
// second store on the same file reads the progress but never saves (busy()), so that neither
// drops what the other wrote.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Prefs {
public:
    // Called after a write that changed a value: ints in decimal, floats as printf's %g.
    using Observer = std::function<void(std::string_view key, std::string_view value_text)>;

    // Whose file the path holds: one the player named (--prefs), or the game's own file at its
    // default place, which is always ours.
    enum class Place { Named, Default };

    // An in-memory store with no file; flush() does nothing and succeeds.
    Prefs();
    // A durable store on `path`. A missing file is a fresh install. A damaged one is kept
    // aside as `<path>.corrupt-<unix time>` and the backup is used if it reads; entries of the
    // wrong type or out of range are dropped one by one; one line on `diag` says what happened.
    // A path that is not ours to write leaves the store in memory only, with refusal() saying
    // why. At a named path, a file is ours when it reads as a progress file, is empty or all
    // NUL bytes (what a crash can leave), or has a good backup of ours beside it.
    Prefs(std::string path, std::ostream& diag, Place place = Place::Named);

    static constexpr std::size_t kMaxFileSize = 1 << 20;
    // Longer keys are refused: no key of the game comes near this.
    static constexpr std::size_t kMaxKeySize = 256;
    // Saves made by autosave() while values keep changing are at least this far apart.
    static constexpr double kSaveInterval = 0.25;
    // The wait before retrying a failed save doubles per failure, from the first to the last.
    static constexpr double kFirstRetry = 0.5;
    static constexpr double kLastRetry = 30.0;

    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;
    Prefs(Prefs&&) = default;
    Prefs& operator=(Prefs&&) = default;

    // An absent key, or one holding the other type, reads 0. These never allocate.
    int get_int(std::string_view key) const;
    float get_float(std::string_view key) const;
    bool has(std::string_view key) const;

    // Replaces the value and its type. Writing what is already held changes nothing. A key
    // longer than kMaxKeySize, or a new key that would take the file past kMaxFileSize, is
    // refused: false, with one line on the diagnostic stream and the reason in rejection().
    bool set_int(std::string_view key, int value);
    bool set_float(std::string_view key, float value);
    const std::string& rejection() const { return rejection_; }

    struct Entry {
        std::string key;
        bool is_int = true;
        int i = 0;
        float f = 0;
    };
    // Every value held, sorted by key (a recording starts from them).
    std::vector<Entry> entries() const;

    bool dirty() const { return dirty_; }
    // Writes the table if it changed since the last successful flush. On failure says one line
    // on the diagnostic stream, keeps the table dirty and returns false.
    bool flush();
    // Successful writes of the file so far.
    int disk_writes() const { return disk_writes_; }
    // Called once a frame with the frame's time in seconds: saves when the table is dirty, at
    // most once per kSaveInterval (a slider dragged for a second costs a few saves, not sixty),
    // and after a failure waits longer each time before trying again.
    void autosave(double now);
    // Whether the latest save failed (cleared by the next one that works), here or where the
    // host keeps the file's bytes after us.
    bool save_failing() const { return failing_ || host_ == HostCopy::Failing; }

    // Where the host keeps a copy of the file beyond it (a browser's own storage, written after
    // each save), how that copy fares: the file itself may be written fine while the copy that
    // outlives the page is not.
    enum class HostCopy : std::uint8_t {
        Kept,         // each save reaches it, or no host copy is needed
        Failing,      // the latest copy failed; the host keeps trying
        Unavailable,  // the host has nowhere to keep it: nothing outlives this run
        Elsewhere,    // another instance of the game owns the progress: this one does not save
    };
    void set_host_copy(HostCopy state);
    HostCopy host_copy() const { return host_; }
    // True once after the host copy became Unavailable, so that the player is told once.
    bool take_unkept_notice();
    // Why the path given was refused; empty when the store uses its file.
    const std::string& refusal() const { return refusal_; }
    // Another store (another copy of the game) holds the file: this one reads it but never
    // saves, and every flush fails.
    bool busy() const { return busy_; }
    static constexpr const char* kBusy = "the game is already running with this progress";
    // True once after a load that had to set a file aside, restore the backup or drop entries,
    // so that the player can be told exactly once.
    bool take_damage_notice();
    // A reader of the store found damage in what it holds (a value that reads but makes no
    // sense): says `line` and gives the player the same notice as damage found here.
    void note_damage(const std::string& line);

    void set_observer(Observer observer) { observer_ = std::move(observer); }

    const std::string& path() const { return path_; }
    std::size_t size() const { return values_.size(); }

private:
    enum class Kind : std::uint8_t { Int, Float };
    struct Value {
        Kind kind = Kind::Int;
        std::int32_t i = 0;
        float f = 0.0f;
    };
    // Lets find() take a string_view without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Table = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    // Bad: a damaged file of ours. Foreign: a file that may not be ours (too large, unreadable,
    // or not the store's JSON). NotAFile: a folder, a device or a pipe, never ours.
    enum class ReadStatus { Ok, Missing, Bad, Foreign, NotAFile };
    struct ReadResult {
        ReadStatus status = ReadStatus::Missing;
        Table table;
        std::string reason;
        std::vector<std::string> dropped;  // keys whose values were unusable
    };

    static ReadResult read_file(const std::string& path);
    static bool parse(const std::string& text, Table& table, std::vector<std::string>& dropped,
                      std::string& reason);
    static bool looks_like_ours(const std::string& text);
    void remove_stale_temps() const;
    std::string serialise() const;

    static bool same(const Value& a, const Value& b);

    // Reads the file and its backup and settles whose they are; false with refusal_ set when
    // either is not ours.
    bool read_both(ReadResult& main, ReadResult& bak);
    void load();
    // Takes the lock when no one holds it, busy_ when someone does; the errno of a failure.
    int lock();
    // Bytes the file takes at most for one entry under `key`, whatever its value.
    static std::size_t entry_bound(std::string_view key);
    bool admit(std::string_view key);
    // Puts a value in the table; returns whether that changed anything.
    bool store(std::string_view key, const Value& value);
    void notify(std::string_view key, std::string_view text) const;
    void keep_backup();
    bool move_aside(const std::string& file, std::string& aside, std::string& error);
    void say(const std::string& line) const;
    bool fail(const std::string& what);

    std::string path_;
    std::ostream* diag_ = nullptr;
    Place place_ = Place::Named;
    // The open lock file, closed (and so unlocked) with the store.
    struct LockFile {
        int fd = -1;
        LockFile() = default;
        LockFile(LockFile&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
        LockFile& operator=(LockFile&& o) noexcept {
            if (this != &o) {
                close();
                fd = std::exchange(o.fd, -1);
            }
            return *this;
        }
        ~LockFile() { close(); }
        void close();
    };
    LockFile lock_;
    bool busy_ = false;
    // An upper bound of the file's size for the table held: a key that would take it past
    // kMaxFileSize is refused, so that no save writes a file the next start cannot read.
    std::size_t bound_ = 0;
    std::string rejection_;
    Table values_;
    Observer observer_;
    bool dirty_ = false;
    // The file at path_ is one we read cleanly or wrote ourselves, so it is worth keeping as the
    // backup when the next save replaces it.
    bool main_is_good_ = false;
    // Set when an unreadable file could not be moved aside: saving would destroy it, so saves
    // are refused for this session.
    bool read_only_ = false;
    int disk_writes_ = 0;
    std::string refusal_;
    bool failing_ = false;
    int failures_ = 0;
    double next_save_ = 0;
    double last_now_ = 0;
    bool damaged_ = false;
    HostCopy host_ = HostCopy::Kept;
    bool unkept_notice_ = false;
};

}  // namespace platform
