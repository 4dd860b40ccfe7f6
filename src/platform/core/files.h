#pragma once
// Files the game reads from a player's disk and files it keeps there (progress, recordings,
// replays). Reading takes regular files only, up to a size the caller names, and never waits on
// a pipe. Writing is all or nothing: the bytes go to a temporary beside the file, are synced,
// and the temporary is renamed over the file, so that a crash or a full disk leaves the old file
// or the new one, whole, and never a temporary.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What read_regular_file() says about a path that is there but is no regular file, or is too
// large; otherwise it returns 0 on success or the errno of the failure.
constexpr int kNotRegular = -1;
constexpr int kTooLarge = -2;
int read_regular_file(const std::string& path, std::string& out, std::size_t cap);
// The reason for one of read_regular_file()'s codes, after the path: "is not a regular file".
std::string read_error_text(int code, std::size_t cap);

// A temporary name beside `file`, unique to this process and this call: "<file>.tmp-PID-N".
std::string temp_name_for(const std::string& file);

// Removes from `folder` the temporaries of writers that are gone (a write cut short by a crash
// or a kill leaves one): names of the form temp_name_for() gives whose process is no longer
// there, regular files only (a link of that name is left, and what it names too). With `of`,
// only the temporaries of those file names; without, of any file in the folder.
void remove_stale_temps(const std::string& folder, const std::vector<std::string>& of = {});

// Writes `data` to a new file (one that is not there yet) and syncs it before returning.
// Nothing is left at `path` when it fails.
bool write_synced(const std::string& path, std::string_view data, std::string& error);
// A rename is durable only once the folder that holds it is synced too.
bool sync_folder_of(const std::string& path, std::string& error);

// Why `path` cannot be a file that write_file_durably() replaces, or empty when it can: its
// folder must be there, and what is at the path already must be a regular file. A symbolic
// link is refused rather than followed or replaced.
std::string why_not_writable(const std::string& path);

// Opens `path` for writing from its start, as a stream (a log) is written: made if it is not
// there, emptied if it is. Only a regular file is opened; a symbolic link at the path is never
// followed, and a pipe or a device is refused without waiting on it. The descriptor, or -1 with
// the reason in `error`.
int open_regular_for_writing(const std::string& path, std::string& error);

// Replaces `path` with `data` by temporary file, sync, rename and a sync of the folder.
// `before_replace` runs once the temporary is complete, just before the rename (the store keeps
// its backup then). False with the reason in `error` when anything fails; `*replaced` tells
// whether the rename was done (the folder's sync may still have failed after it).
bool write_file_durably(const std::string& path, std::string_view data, std::string& error,
                        const std::function<void()>& before_replace = {}, bool* replaced = nullptr);

// Whether two paths name the same file: the same file on disk where both are there, else the
// same path once made absolute and normal (links in the folders followed).
bool same_file(const std::string& a, const std::string& b);

}  // namespace platform
