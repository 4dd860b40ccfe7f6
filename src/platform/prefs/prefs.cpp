#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

namespace platform {

namespace {

constexpr int kFormatVersion = 1;

std::string errno_text(int err) { return std::strerror(err); }

// Reads a whole file. Returns 0 on success, otherwise the errno of the failure.
int read_all(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    out.clear();
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

// Writes `data` to a new file and syncs it to the disk before returning, so that a rename that
// follows can never expose a file whose contents are still in flight.
bool write_synced(const std::string& path, const std::string& data, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + path + ": " + errno_text(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot write " + path + ": " + errno_text(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = "cannot sync " + path + ": " + errno_text(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        error = "cannot close " + path + ": " + errno_text(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// A rename is only durable once the folder holding it is synced too.
bool sync_folder_of(const std::string& path, std::string& error) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open folder " + dir + ": " + errno_text(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = "cannot sync folder " + dir + ": " + errno_text(errno);
    ::close(fd);
    return ok;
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

Prefs::Prefs(std::string path, std::ostream& diag) : path_(std::move(path)), diag_(&diag) {
    if (!path_.empty()) load();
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

void Prefs::set_int(std::string_view key, int value) {
    if (!store(key, Value{Kind::Int, value, 0.0f})) return;
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    notify(key, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void Prefs::set_float(std::string_view key, float value) {
    if (!store(key, Value{Kind::Float, 0, value})) return;
    char buf[32];
    notify(key, float_text(value, buf));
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
    say("prefs: could not save " + path_ + " (" + what + ")");
    return false;
}

bool Prefs::parse(const std::string& text, Table& table, std::string& reason) {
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
    for (const auto& [key, entry] : values->items()) {
        Value v;
        bool ok = entry.is_object() && entry.size() == 1;
        if (ok && entry.contains("int")) {
            v.kind = Kind::Int;
            ok = int_from_json(entry["int"], v.i);
        } else if (ok && entry.contains("float")) {
            v.kind = Kind::Float;
            ok = float_from_json(entry["float"], v.f);
        } else {
            ok = false;
        }
        if (!ok) {
            reason = "bad value for \"" + key + "\"";
            return false;
        }
        out.emplace(key, v);
    }
    table = std::move(out);
    return true;
}

Prefs::ReadResult Prefs::read_file(const std::string& path) {
    ReadResult result;
    std::string text;
    const int err = read_all(path, text);
    if (err == ENOENT) {
        result.status = ReadStatus::Missing;
    } else if (err != 0) {
        result.status = ReadStatus::Bad;
        result.reason = errno_text(err);
    } else if (parse(text, result.table, result.reason)) {
        result.status = ReadStatus::Ok;
    } else {
        result.status = ReadStatus::Bad;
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

void Prefs::load() {
    const std::string backup = path_ + ".bak";
    const ReadResult main = read_file(path_);
    if (main.status == ReadStatus::Ok) {
        values_ = main.table;
        main_is_good_ = true;
        return;
    }

    std::string line = "prefs: " + path_;
    if (main.status == ReadStatus::Missing) {
        line += " was missing";
    } else {
        line += " was unreadable (" + main.reason + ")";
        std::string aside, error;
        if (move_aside(path_, aside, error)) {
            line += "; kept it as " + aside;
        } else {
            line += " and could not be moved aside (" + error + "); not saving this session";
            read_only_ = true;
        }
    }

    const ReadResult bak = read_file(backup);
    switch (bak.status) {
        case ReadStatus::Ok:
            values_ = bak.table;
            // The main file is gone or bad: the next flush puts the restored table back there.
            dirty_ = true;
            line += "; restored from backup";
            break;
        case ReadStatus::Missing:
            // Neither file: a fresh install, which is nothing to report.
            if (main.status == ReadStatus::Missing) return;
            line += "; no backup, starting fresh";
            break;
        case ReadStatus::Bad: {
            line += "; the backup was unreadable too (" + bak.reason + ")";
            std::string aside, error;
            if (move_aside(backup, aside, error)) {
                line += ", kept it as " + aside;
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
    // A key that is not valid UTF-8 must not make saving throw; it is stored with replacements.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void Prefs::keep_backup() {
    const std::string backup = path_ + ".bak";
    const std::string staged = backup + ".tmp";
    ::unlink(staged.c_str());
    // A hard link keeps the current file's bytes without copying them, and the main file stays in
    // place throughout, so there is no moment with no main file on disk.
    if (::link(path_.c_str(), staged.c_str()) != 0) {
        if (errno == ENOENT) return;  // the main file went away: nothing to keep
        std::string data, error;
        const int err = read_all(path_, data);
        if (err != 0 || !write_synced(staged, data, error)) {
            say("prefs: could not refresh the backup " + backup + " (" +
                (err != 0 ? errno_text(err) : error) + "); saving anyway");
            return;
        }
    }
    if (::rename(staged.c_str(), backup.c_str()) != 0) {
        say("prefs: could not refresh the backup " + backup + " (" + errno_text(errno) +
            "); saving anyway");
        ::unlink(staged.c_str());
    }
}

bool Prefs::flush() {
    if (path_.empty() || !dirty_) return true;
    if (read_only_) return fail("an unreadable file there could not be moved aside");

    const std::string tmp = path_ + ".tmp";
    std::string error;
    if (!write_synced(tmp, serialise(), error)) return fail(error);
    if (main_is_good_) keep_backup();
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot replace it: " + errno_text(err));
    }
    // The new file is complete and ours from here on, even if syncing the folder fails.
    main_is_good_ = true;
    if (!sync_folder_of(path_, error)) return fail(error);
    dirty_ = false;
    ++disk_writes_;
    return true;
}

}  // namespace platform
