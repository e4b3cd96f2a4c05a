// Folders under Windows: FindFirstFileExW, the file attributes, and reparse
// points taken for links; names converted between UTF-8 and the system's UTF-16.
#include "system/folder.h"
#include "system/win32/wide_path.h"

#include <windows.h>

namespace {

// The order of the tests matters: a junction carries both the reparse and the directory attribute
// and must come out as a link, not a folder. Only plain files are given a size.
PathInfo info_of(DWORD attributes, DWORD size_high, DWORD size_low) {
  PathInfo info;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    info.kind = PathKind::link;
  else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    info.kind = PathKind::folder;
  else if (attributes & FILE_ATTRIBUTE_DEVICE)
    info.kind = PathKind::other;
  else {
    info.kind = PathKind::file;
    // Widened before the shift, which would otherwise lose the high half: high 1 and low 5 give
    // 4294967301.
    info.size = uint64(size_high) << 32 | size_low;
  }
  return info;
}

} // namespace

// A link is described itself, not its target. A path that cannot be queried gives a default
// PathInfo.
PathInfo path_info(const char *path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data))
    return PathInfo();
  return info_of(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow);
}

// Entries are appended to what the vector already holds, and those found before a failure stay in
// it.
bool list_folder(const char *path, std::vector<FolderEntry> &entries) {
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileExW(system_path(pattern.c_str()).c_str(), FindExInfoBasic, &found,
                                    FindExSearchNameMatch, nullptr, 0);
  // No match at all, as in the empty root of a drive, which has no "." entry, counts as an empty
  // folder.
  if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // In a do-while, continue goes on to the condition, so the next entry is still fetched.
    if (!wcscmp(found.cFileName, L".") || !wcscmp(found.cFileName, L"..")) continue;
    entries.push_back({narrow(found.cFileName),
                       info_of(found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow)});
  } while (FindNextFileW(listing, &found));
  // Asked before FindClose, which may change the last error; any other error means the listing was
  // cut short.
  bool ended = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(listing);
  return ended;
}

bool folder_folds_case(const char *) {
  return true;
}

bool system_keeps_windows_names() {
  return true;
}

// A folder already there counts as made, but a link to one does not.
bool make_folder(const char *path, write_fault *fault) {
  std::wstring name = system_path(path);
  if (CreateDirectoryW(name.c_str(), nullptr)) return true;
  // Kept at once, since the attribute query below may overwrite it.
  DWORD error = GetLastError();
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  *fault = write_fault_of_error(error, nullptr);
  return false;
}

// The system removes only empty folders. One already gone counts as removed.
bool remove_folder(const char *path) {
  return RemoveDirectoryW(system_path(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void set_executable(const char *, bool) {}

// The read-only attribute is taken off the file replaced, as move_over does.
bool move_unflushed(const char *from, const char *to, write_fault *fault) {
  std::wstring source = system_path(from), target = system_path(to);
  // Kept whole, so that a failed move can put back exactly these attributes.
  DWORD old = GetFileAttributesW(target.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(target.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // Unlike move_over, this does not ask for write-through, so it may return before the move is on
  // the disk.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *fault = write_fault_of_error(GetLastError(), to);
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(target.c_str(), old);
  return false;
}

// A folder's entries are flushed with the files moved into it: the system
// offers no flush of a folder to a program that may not write it.
void flush_folder(const char *) {}
