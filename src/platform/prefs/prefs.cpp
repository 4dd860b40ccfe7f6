#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/core/files.h"
#include "platform/core/printable.h"

namespace platform {

namespace {

constexpr int kFormatVersion = 1;

std::string errno_text(int err) { return std::strerror(err); }

// The file a chain of symbolic links ends at (the path itself when it is no link), so that a
// save replaces the target and leaves the link in place. A loop ends the chain where it is.
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target.string()
                                    : (std::filesystem::path(path).parent_path() / target).string();
    }
    return path;
}

// printf's %g, into a caller's buffer so that notifying costs no allocation.
std::string_view float_text(float value, char (&buf)[32]) {
    const int n = std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return {buf, static_cast<std::size_t>(std::max(0, n))};
}

// JSON has no infinities or NaN, so those are written as strings; everything else is written
// as the double that holds the float exactly, which reads back to the very same float.
nlohmann::json float_json(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return static_cast<double>(value);
}

bool float_from_json(const nlohmann::json& j, float& out) {
    if (j.is_number()) {
        const double d = j.get<double>();
        const auto f = static_cast<float>(d);
        if (std::isfinite(d) && !std::isfinite(f)) return false;
        out = f;
        return true;
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan")
            out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "inf")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-inf")
            out = -std::numeric_limits<float>::infinity();
        else
            return false;
        return true;
    }
    return false;
}

bool int_from_json(const nlohmann::json& j, std::int32_t& out) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        out = static_cast<std::int32_t>(v);
        return true;
    }
    return false;
}

}  // namespace

Prefs::Prefs() = default;

Prefs::Prefs(std::string path, std::ostream& diag, Place place)
    : path_(follow_links(std::move(path))), diag_(&diag), place_(place) {
    if (path_.empty()) return;
    load();
    if (!refusal_.empty()) {
        say("prefs: not using " + printable(path_) + ": " + refusal_);
        read_only_ = true;
    }
    bound_ = entry_bound("");
    for (const auto& [key, v] : values_) bound_ += entry_bound(key);
}

void Prefs::LockFile::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int Prefs::lock() {
    if (lock_.fd >= 0 || busy_) return 0;
    const std::string name = path_ + ".lock";
    // The lock file holds nothing; it is there to be locked. A folder not there yet is tried
    // again at the first save.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) busy_ = true;
        return err;
    }
    lock_.fd = fd;
    return 0;
}

void Prefs::note_damage(const std::string& line) {
    say(printable(line));
    damaged_ = true;
}

bool Prefs::take_damage_notice() {
    const bool was = damaged_;
    damaged_ = false;
    return was;
}

void Prefs::set_host_copy(HostCopy state) {
    if (state == host_) return;
    if (state == HostCopy::Unavailable) unkept_notice_ = true;
    host_ = state;
}

bool Prefs::take_unkept_notice() {
    const bool was = unkept_notice_;
    unkept_notice_ = false;
    return was;
}

void Prefs::remove_stale_temps() const {
    // A save cut short by a crash leaves its temporary behind; one whose process is gone is
    // rubbish.
    const std::filesystem::path main(path_);
    const std::string name = main.filename().string();
    platform::remove_stale_temps(main.parent_path().string(), {name, name + ".bak"});
}

void Prefs::autosave(double now) {
    // A clock that went back (a new run on the same store) must not stall saving.
    if (now < last_now_) next_save_ = now;
    last_now_ = now;
    if (!dirty_ || path_.empty() || now < next_save_) return;
    if (flush()) {
        failures_ = 0;
        next_save_ = now + kSaveInterval;
        return;
    }
    failures_ = std::min(failures_ + 1, 30);
    next_save_ = now + std::min(kLastRetry, kFirstRetry * std::ldexp(1.0, failures_ - 1));
}

int Prefs::get_int(std::string_view key) const {
    const auto it = values_.find(key);
    return it != values_.end() && it->second.kind == Kind::Int ? it->second.i : 0;
}

float Prefs::get_float(std::string_view key) const {
    const auto it = values_.find(key);
    return it != values_.end() && it->second.kind == Kind::Float ? it->second.f : 0.0f;
}

bool Prefs::has(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Prefs::set_int(std::string_view key, int value) {
    if (!admit(key)) return false;
    if (!store(key, Value{Kind::Int, value, 0.0f})) return true;
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    notify(key, std::string_view(buf, static_cast<std::size_t>(end - buf)));
    return true;
}

bool Prefs::set_float(std::string_view key, float value) {
    if (!admit(key)) return false;
    if (!store(key, Value{Kind::Float, 0, value})) return true;
    char buf[32];
    notify(key, float_text(value, buf));
    return true;
}

std::size_t Prefs::entry_bound(std::string_view key) {
    // What serialise() writes for one entry, two-space indented:
    //     "KEY": {\n      "float": VALUE\n    },\n
    // 33 bytes around the key and the value, with room to spare; a value takes at most 24
    // (-1.1754942106924411e-38). The empty key stands for the file's frame around the table.
    // A key byte takes up to six when escaped (a control character).
    std::size_t n = 64;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        n += c < 0x20 ? 6 : c == '"' || c == '\\' ? 2 : 1;
    }
    return n;
}

bool Prefs::admit(std::string_view key) {
    if (key.size() > kMaxKeySize) {
        rejection_ = "the key \"" + printable(key.substr(0, 40)) + "...\" is " +
                     std::to_string(key.size()) + " bytes long, over the store's " +
                     std::to_string(kMaxKeySize);
    } else if (!valid_utf8(key)) {
        // The file is JSON, which holds text only: such a key would come back as another.
        rejection_ = "the key \"" + printable(key) + "\" is not UTF-8 text";
    } else if (!has(key) && bound_ + entry_bound(key) > kMaxFileSize) {
        rejection_ = "the store is full: a new key \"" + printable(key) +
                     "\" would take its file past " + std::to_string(kMaxFileSize) + " bytes";
    } else {
        return true;
    }
    say("prefs: refused to set a value: " + rejection_);
    return false;
}

bool Prefs::same(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    // Bitwise for floats: NaN written twice is no change, and -0 differs from 0 in the file.
    return a.kind == Kind::Int
               ? a.i == b.i
               : std::memcmp(&a.f, &b.f, sizeof a.f) == 0;  // the browser's libc++ has no bit_cast
}

bool Prefs::store(std::string_view key, const Value& value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (same(it->second, value)) return false;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
        bound_ += entry_bound(key);
    }
    dirty_ = true;
    return true;
}

void Prefs::notify(std::string_view key, std::string_view text) const {
    if (observer_) observer_(key, text);
}

void Prefs::say(const std::string& line) const {
    if (diag_) *diag_ << line << std::endl;
}

bool Prefs::fail(const std::string& what) {
    // Once per streak of failures: a full disk must not fill the log too.
    if (!failing_) say("prefs: could not save " + printable(path_) + " (" + what + ")");
    failing_ = true;
    return false;
}

bool Prefs::looks_like_ours(const std::string& text) {
    // An empty file, or one of NUL bytes, is what a crash or a disk fault can leave of a save;
    // setting it aside loses nothing. Otherwise a file of ours opens with one of its two keys
    // (cut short or not), or at least parses as an object holding one.
    const auto first = text.find_first_not_of(std::string_view(" \t\r\n\0", 5));
    if (first == std::string::npos) return true;
    if (text[first] != '{') return false;
    const auto key = text.find_first_not_of(" \t\r\n", first + 1);
    if (key != std::string::npos &&
        (text.compare(key, 8, "\"values\"") == 0 || text.compare(key, 9, "\"version\"") == 0))
        return true;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return doc.is_object() && (doc.contains("version") || doc.contains("values"));
}

bool Prefs::parse(const std::string& text, Table& table, std::vector<std::string>& dropped,
                  std::string& reason) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        reason = text.empty() ? "empty file" : "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<std::int64_t>() != kFormatVersion) {
        reason = "unknown format version";
        return false;
    }
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        reason = "no values table";
        return false;
    }
    Table out;
    dropped.clear();
    for (const auto& [key, entry] : values->items()) {
        Value v;
        bool ok = key.size() <= kMaxKeySize && entry.is_object() && entry.size() == 1;
        if (ok && entry.contains("int")) {
            v.kind = Kind::Int;
            ok = int_from_json(entry["int"], v.i);
        } else if (ok && entry.contains("float")) {
            v.kind = Kind::Float;
            ok = float_from_json(entry["float"], v.f);
        } else {
            ok = false;
        }
        // One unusable value costs that value only; the rest of the progress stays.
        if (!ok) {
            dropped.push_back(key);
            continue;
        }
        out.emplace(key, v);
    }
    table = std::move(out);
    return true;
}

Prefs::ReadResult Prefs::read_file(const std::string& path) {
    ReadResult result;
    std::string text;
    const int err = read_regular_file(path, text, kMaxFileSize);
    if (err == ENOENT) {
        result.status = ReadStatus::Missing;
    } else if (err == kNotRegular) {
        result.status = ReadStatus::NotAFile;
        result.reason = printable(path) + " is not a regular file";
    } else if (err != 0) {
        // Too large, or unreadable (no permission, say): perhaps not ours to move or to write
        // over either.
        result.status = ReadStatus::Foreign;
        result.reason = printable(path) + " " + read_error_text(err, kMaxFileSize);
    } else if (parse(text, result.table, result.dropped, result.reason)) {
        result.status = ReadStatus::Ok;
    } else if (looks_like_ours(text)) {
        result.status = ReadStatus::Bad;
    } else {
        result.status = ReadStatus::Foreign;
        result.reason =
            printable(path) + " is not a progress file of this game (" + result.reason + ")";
    }
    return result;
}

bool Prefs::move_aside(const std::string& file, std::string& aside, std::string& error) {
    const std::string stem = file + ".corrupt-" + std::to_string(std::time(nullptr));
    // Never clobber an earlier aside file, even one from the same second.
    for (int n = 1; n < 1000; ++n) {
        aside = n == 1 ? stem : stem + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        if (::rename(file.c_str(), aside.c_str()) == 0) return true;
        error = errno_text(errno);
        return false;
    }
    error = "too many aside files";
    return false;
}

bool Prefs::read_both(ReadResult& main, ReadResult& bak) {
    const std::string backup = path_ + ".bak";
    main = read_file(path_);
    bak = read_file(backup);
    // The game's own file at its default place is always ours, whatever it holds; so is a file
    // the player named with a good backup of ours beside it. Neither is ever a folder, a pipe
    // or a device, which nothing here moves.
    const bool own = place_ == Place::Default;
    if (main.status == ReadStatus::Foreign && (own || bak.status == ReadStatus::Ok))
        main.status = ReadStatus::Bad;
    // The backup is rotated over by every save, so it must be ours to replace as well.
    if (bak.status == ReadStatus::Foreign && own) bak.status = ReadStatus::Bad;
    for (const ReadResult* r : {&main, &bak})
        if (r->status == ReadStatus::Foreign || r->status == ReadStatus::NotAFile) {
            refusal_ = r->reason;
            return false;
        }
    return true;
}

void Prefs::load() {
    ReadResult main, bak;
    // Nothing is made beside a path that is not ours, not even the lock.
    if (!read_both(main, bak)) return;
    lock();
    if (busy_) {
        // Another copy of the game writes this store: read what it holds, touch nothing.
        say("prefs: " + printable(path_) + ": " + kBusy + "; this copy does not save");
        read_only_ = true;
        if (main.status == ReadStatus::Ok)
            values_ = main.table;
        else if (bak.status == ReadStatus::Ok)
            values_ = bak.table;
        return;
    }
    // The files are looked at again under the lock: a save by another copy may have ended
    // between the first look and the lock.
    if (!read_both(main, bak)) return;
    remove_stale_temps();
    const std::string backup = path_ + ".bak";
    if (main.status == ReadStatus::Ok) {
        values_ = main.table;
        main_is_good_ = true;
        if (!main.dropped.empty()) {
            std::string keys;
            constexpr std::size_t kNamed = 10;
            for (std::size_t i = 0; i < main.dropped.size() && i < kNamed; ++i)
                keys += (i == 0 ? "\"" : ", \"") + printable(main.dropped[i].substr(0, 64)) + "\"";
            if (main.dropped.size() > kNamed)
                keys += " and " + std::to_string(main.dropped.size() - kNamed) + " more";
            say("prefs: " + printable(path_) + ": dropped unusable values of " + keys +
                "; kept the rest");
            damaged_ = true;
            // The next save writes the file without them; this one becomes the backup.
            dirty_ = true;
        }
        return;
    }

    std::string line = "prefs: " + printable(path_);
    if (main.status == ReadStatus::Missing) {
        line += " was missing";
    } else {
        line += " was unreadable (" + main.reason + ")";
        std::string aside, error;
        if (move_aside(path_, aside, error)) {
            line += "; kept it as " + printable(aside);
        } else {
            line += " and could not be moved aside (" + error + "); not saving this session";
            read_only_ = true;
        }
    }

    switch (bak.status) {
        case ReadStatus::Ok:
            values_ = bak.table;
            // The main file is gone or bad: the next flush puts the restored table back there.
            dirty_ = true;
            damaged_ = true;
            line += "; restored from backup";
            break;
        case ReadStatus::Missing:
            // Neither file: a fresh install, which is nothing to report.
            if (main.status == ReadStatus::Missing) return;
            damaged_ = true;
            line += "; no backup, starting fresh";
            break;
        case ReadStatus::Bad:
        case ReadStatus::Foreign:  // (a foreign backup was refused above; never here)
        case ReadStatus::NotAFile: {
            damaged_ = true;
            line += "; the backup was unreadable too (" + bak.reason + ")";
            std::string aside, error;
            if (move_aside(backup, aside, error)) {
                line += ", kept it as " + printable(aside);
            } else {
                // Later saves would rotate over this backup, so none may happen.
                line += " and could not be moved aside (" + error + "); not saving this session";
                read_only_ = true;
            }
            line += "; starting fresh";
            break;
        }
    }
    say(line);
}

std::vector<Prefs::Entry> Prefs::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [key, v] : values_) out.push_back({key, v.kind == Kind::Int, v.i, v.f});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

std::string Prefs::serialise() const {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, v] : values_) {
        nlohmann::json entry = nlohmann::json::object();
        if (v.kind == Kind::Int) {
            entry["int"] = v.i;
        } else {
            entry["float"] = float_json(v.f);
        }
        values[key] = std::move(entry);
    }
    nlohmann::json doc = nlohmann::json::object();
    doc["version"] = kFormatVersion;
    doc["values"] = std::move(values);
    // Keys are UTF-8 (a set refuses others, and a file read holds text only); should one not
    // be, saving must still not throw, so it is stored with replacements.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void Prefs::keep_backup() {
    const std::string backup = path_ + ".bak";
    const std::string staged = temp_name_for(backup);
    // A hard link keeps the current file's bytes without copying them, and the main file stays in
    // place throughout, so there is no moment with no main file on disk.
    if (::link(path_.c_str(), staged.c_str()) != 0) {
        if (errno == ENOENT) return;  // the main file went away: nothing to keep
        std::string data, error;
        const int err = read_regular_file(path_, data, kMaxFileSize);
        if (err != 0 || !write_synced(staged, data, error)) {
            say("prefs: could not refresh the backup " + printable(backup) + " (" +
                (err > 0    ? errno_text(err)
                 : err != 0 ? "not a readable file"
                            : error) +
                "); saving anyway");
            return;
        }
    }
    if (::rename(staged.c_str(), backup.c_str()) != 0) {
        say("prefs: could not refresh the backup " + printable(backup) + " (" + errno_text(errno) +
            "); saving anyway");
    }
    // A rename onto another name of the same file does nothing and leaves the staged name in
    // place (the backup already was the main file); it goes either way.
    ::unlink(staged.c_str());
}

bool Prefs::flush() {
    if (path_.empty() || !dirty_) return true;
    if (busy_) {
        failing_ = true;  // said once, when the store was opened
        return false;
    }
    if (read_only_)
        return fail(refusal_.empty() ? "an unreadable file there could not be moved aside"
                                     : refusal_);
    // A store whose folder was not there at the start takes its lock now; with no lock there is
    // no saving, since another copy could be writing.
    const int lock_error = lock();
    if (busy_) {
        read_only_ = true;
        return fail(kBusy);
    }
    if (lock_.fd < 0)
        return fail("cannot lock " + printable(path_ + ".lock") + ": " + errno_text(lock_error));
    const std::string text = serialise();
    // A hand-made file can hold more than a save of it takes; a file the next start would
    // refuse is never written.
    if (text.size() > kMaxFileSize)
        return fail("the progress would take " + std::to_string(text.size()) +
                    " bytes, over the file's " + std::to_string(kMaxFileSize));

    std::string error;
    bool replaced = false;
    const bool ok = write_file_durably(
        path_, text, error,
        [this] {
            if (main_is_good_) keep_backup();
        },
        &replaced);
    // The new file is complete and ours from here on, even if syncing the folder failed.
    if (replaced) main_is_good_ = true;
    if (!ok) return fail(error);
    dirty_ = false;
    ++disk_writes_;
    if (failing_) say("prefs: saved " + printable(path_) + " again");
    failing_ = false;
    return true;
}

}  // namespace platform
