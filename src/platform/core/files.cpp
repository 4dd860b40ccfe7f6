/*
 * Reads whole regular files up to a limit and replaces files so that a crash leaves the old
 * content or the new. write_file_durably() drives the replacement: it checks the target, has
 * write_synced() fill a temporary, looks at the target again, renames and syncs the folder.
 * temp_name_for() and temp_writer() must agree on the form of a temporary's name, since
 * remove_stale_temps() finds leftovers by it. open_regular_for_writing() stands apart: it empties
 * the file in place and hands the descriptor to the caller.
 */
#include "platform/core/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/core/printable.h"

namespace platform {

namespace {

std::string errno_text(int err) { return std::strerror(err); }

std::string folder_of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare name such as "save.json" has no parent, and an empty path could not be opened or
    // examined as a folder.
    return dir.empty() ? "." : dir;
}

}  // namespace

// `out` keeps its old content when the file is refused up front, but may hold part of the file
// when a later read fails. The special codes are negative, so they cannot be mistaken for an
// errno.
int read_regular_file(const std::string& path, std::string& out, std::size_t cap) {
    // Without blocking: a pipe at the path must not hang the game waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the file checked is the file read
    // even if the path changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotRegular;
    }
    // A file of exactly `cap` bytes is accepted.
    if (static_cast<std::uint64_t>(st.st_size) > cap) {
        ::close(fd);
        return kTooLarge;
    }
    out.clear();
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close() may change errno.
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (out.size() > cap) {
            ::close(fd);
            return kTooLarge;
        }
    }
    ::close(fd);
    return 0;
}

// `cap` should be the limit given to the read, as it is quoted in the text.
std::string read_error_text(int code, std::size_t cap) {
    if (code == kNotRegular) return "is not a regular file";
    if (code == kTooLarge) return "is larger than " + std::to_string(cap) + " bytes";
    if (code == ENOENT) return "does not exist";
    return "cannot be read: " + errno_text(code);
}

std::string temp_name_for(const std::string& file) {
    // Unique per process and per write: two writers never share a temporary.
    static std::atomic<unsigned> serial{0};
    // The first write of "save.json" by process 4321 goes to "save.json.tmp-4321-1". Staying in
    // the same folder matters, because a rename cannot cross file systems.
    return file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

namespace {

// The process id in a name that temp_name_for() gave, "<file>.tmp-PID-N", and the file it was
// for; 0 for any other name.
long temp_writer(const std::string& name, std::string& file) {
    // The last marker counts, so a file name may contain one itself: "a.tmp-b.tmp-12-3" belongs to
    // "a.tmp-b" and process 12.
    const std::size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return 0;
    const char* p = name.data() + at + 5;
    const char* end = name.data() + name.size();
    long pid = 0;
    auto [after_pid, e1] = std::from_chars(p, end, pid);
    // Zero and negative ids must not get through: kill() would take them for process groups.
    if (e1 != std::errc{} || after_pid == p || after_pid == end || *after_pid != '-' || pid <= 0)
        return 0;
    unsigned long serial = 0;
    auto [after_serial, e2] = std::from_chars(after_pid + 1, end, serial);
    // The serial has to reach the end of the name, so "x.tmp-12-3.bak" is not taken for a
    // temporary.
    if (e2 != std::errc{} || after_serial == after_pid + 1 || after_serial != end) return 0;
    file = name.substr(0, at);
    return pid;
}

}  // namespace

void remove_stale_temps(const std::string& folder, const std::vector<std::string>& of) {
    std::error_code ec;
    // A folder that cannot be opened sets `ec`, and the loop does not run.
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    // A folder stuffed with names is not read to its end.
    for (int seen = 0; !ec && it != end && seen < 10000; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        std::string file;
        // The id decides further down whether the file goes. Signal 0 delivers nothing and only
        // asks whether the process exists. Only ESRCH lets the file be removed, as a refusal for
        // lack of permission still means that somebody has that id. This process's own temporaries
        // stay for the same reason.
        const long pid = temp_writer(name, file);
        if (pid == 0 || (!of.empty() && std::find(of.begin(), of.end(), file) == of.end()))
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A writer that is still there may be in the middle of its write.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlink(it->path().c_str());
    }
}

bool write_synced(const std::string& path, std::string_view data, std::string& error) {
    // O_EXCL: the name is this process's own, and an existing file there (or a link planted
    // under the name) is not ours to truncate or follow.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + printable(path) + ": " + errno_text(errno);
        return false;
    }
    // Used only once the file has been created here, so the unlink never hits somebody else's
    // file. The message is built first, while errno still belongs to the failed call.
    auto fail = [&](const char* what) {
        error = std::string(what) + " " + printable(path) + ": " + errno_text(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than asked. If 4096 of 10000 are taken, the next round
        // starts at 4096.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Must come before the caller's rename, or a crash could leave the new name pointing at bytes
    // that never reached the disk.
    if (::fsync(fd) != 0) return fail("cannot sync");
    // Does not go through fail(), which would close the descriptor a second time and might hit one
    // opened by another thread since.
    if (::close(fd) != 0) {
        error = "cannot close " + printable(path) + ": " + errno_text(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool sync_folder_of(const std::string& path, std::string& error) {
    const std::string dir = folder_of(path);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open folder " + printable(dir) + ": " + errno_text(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = "cannot sync folder " + printable(dir) + ": " + errno_text(errno);
    ::close(fd);
    return ok;
}

std::string why_not_writable(const std::string& path) {
    struct stat st {};
    // The last part of the path is examined without following a link, while the folder below is
    // examined with stat(), so a linked folder is accepted.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return printable(path) + " is a symbolic link";
        if (!S_ISREG(st.st_mode)) return printable(path) + " is not a regular file";
    } else if (errno != ENOENT && errno != ENOTDIR) {  // the folder is looked at next
        return printable(path) + " cannot be looked at: " + errno_text(errno);
    }
    const std::string dir = folder_of(path);
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "the folder " + printable(dir) + " does not exist";
        return "the folder " + printable(dir) + " cannot be looked at: " + errno_text(errno);
    }
    if (!S_ISDIR(st.st_mode)) return printable(dir) + " is not a folder";
    // Creating the temporary and renaming it need write permission on the folder, not on the old
    // file.
    if (::access(dir.c_str(), W_OK) != 0)
        return "cannot write in the folder " + printable(dir) + ": " + errno_text(errno);
    return "";
}

int open_regular_for_writing(const std::string& path, std::string& error) {
    // Not emptied before it is known to be a regular file: O_TRUNC would act first.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Kept because the checks below make calls of their own that overwrite errno.
        const int err = errno;
        struct stat st {};
        // ELOOP can also come from links in the folders, so the path itself is looked at before it
        // is called a link.
        if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            error = printable(path) + " is a symbolic link";
        else if (err == ENXIO)  // a pipe that nobody reads
            error = printable(path) + " is not a regular file";
        else if (std::string why = why_not_writable(path); !why.empty())
            error = why;
        else
            error = "cannot open " + printable(path) + ": " + errno_text(err);
        return -1;
    }
    struct stat st {};
    // Catches what opens without an error but is no regular file, such as a pipe that has a
    // reader.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = printable(path) + " is not a regular file";
        ::close(fd);
        return -1;
    }
    // O_NONBLOCK was needed only for opening. It is taken off and the other flags kept, so the
    // caller gets an ordinary descriptor, which it must close.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = "cannot empty " + printable(path) + ": " + errno_text(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool write_file_durably(const std::string& path, std::string_view data, std::string& error,
                        const std::function<void()>& before_replace, bool* replaced) {
    if (replaced) *replaced = false;
    if (std::string why = why_not_writable(path); !why.empty()) {
        error = why;
        return false;
    }
    const std::string tmp = temp_name_for(path);
    // No cleanup is needed here, as write_synced() removes what it created.
    if (!write_synced(tmp, data, error)) return false;
    if (before_replace) before_replace();
    // Looked at again just before the rename: a link put there meanwhile is not replaced.
    struct stat st {};
    // A path that is not there fails lstat() and goes on to the rename, which then creates the
    // file.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ::unlink(tmp.c_str());
        error = why_not_writable(path);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + printable(path) + ": " + errno_text(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // Set before the folder sync, so false together with a true `*replaced` means that the new
    // content is already in place.
    if (replaced) *replaced = true;
    return sync_folder_of(path, error);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    // Resolves the part of the path that exists and tidies the rest, so a file that is not there
    // yet can still be compared.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
}

}  // namespace platform
