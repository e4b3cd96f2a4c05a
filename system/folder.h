// Folders as the patch set sees them: their entries listed without following
// links, the kind of what a path names, folders made and removed, the
// executable bit, and whether a folder tells names apart by case. Names are
// UTF-8 with '/' between components. One source per system.
#pragma once

#include "system/file_system.h"
#include "system/integers.h"

#include <string>
#include <vector>

// What a name is, never following a link: a link, or under Windows any
// reparse point, is a link whatever it leads to.
enum class PathKind { missing, file, folder, link, other };

struct PathInfo {
  PathKind kind = PathKind::missing;
  uint64 size = 0;         // of a file
  bool executable = false; // a file with the owner's execute bit natively; never under Windows
};

struct FolderEntry {
  std::string name;
  PathInfo info;
};

// What the path names, without following a link at its end (the folders on
// the way are followed: the caller checks each of them as an entry of its own).
PathInfo path_info(const char *path);

// The entries of a folder, "." and ".." left out, in no particular order.
// False when the folder cannot be listed.
bool list_folder(const char *path, std::vector<FolderEntry> &entries);

// True when the names of the folder's files are compared without case: a
// folder with the casefold attribute, or on a file system that folds case,
// natively; always under Windows. Asked of the nearest folder on the way
// that exists, for a folder not made yet.
bool folder_folds_case(const char *path);

// True where the system keeps Windows' rules for names (reserved names and
// characters, no trailing dots or spaces).
bool system_keeps_windows_names();

// Makes one folder; true when it exists as a folder afterwards.
bool make_folder(const char *path, write_fault *fault);
// Removes an empty folder; false when it cannot (not empty, refused).
bool remove_folder(const char *path);

// Sets or clears the execute bits natively (where the read bits are); does
// nothing under Windows, where a file has none.
void set_executable(const char *path, bool executable);

// Moves `from` over `to` in one step, as move_over does, but leaves the
// folder's flush to the caller, who moves many files and then flushes each
// folder once. A read-only `to` is replaced too.
bool move_unflushed(const char *from, const char *to, write_fault *fault);
// Makes the moves, makings and removals in a folder durable.
void flush_folder(const char *path);
