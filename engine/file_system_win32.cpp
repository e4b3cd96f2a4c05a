// The file system's helpers under Windows.
#include "engine/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

namespace {
// Errors that some of the system's headers leave out.
constexpr DWORD disk_quota_exceeded = 1295;   // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD file_system_limitation = 665; // ERROR_FILE_SYSTEM_LIMITATION
} // namespace

write_fault write_fault_of_error(unsigned long error, const char *path) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_BAD_NETPATH: return write_fault::no_folder;
  case ERROR_ACCESS_DENIED: {
    // A folder, and a file marked read-only, are refused as themselves
    // whatever was asked; anything else for the folder.
    DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return write_fault::folder;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      return write_fault::read_only;
    return write_fault::folder_denied;
  }
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_USER_MAPPED_FILE: return write_fault::in_use;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
  case disk_quota_exceeded: return write_fault::disk_full;
  case ERROR_WRITE_PROTECT: return write_fault::read_only_disk;
  case ERROR_FILE_TOO_LARGE:
  case file_system_limitation: return write_fault::too_large;
  default: return write_fault::other;
  }
}

// errno names the kind of refusal; the system's own error, which the C
// library keeps in _doserrno, tells the refusals of one kind apart. Some C
// libraries fail a write that the disk has no room for with EINVAL and no
// system error at all.
write_fault c_library_write_fault(const char *path) {
  unsigned long system_error = _doserrno;
  switch (errno) {
  case 0:
  case ENOSPC: return write_fault::disk_full;
  case ENOENT: return write_fault::no_folder;
  case EFBIG: return write_fault::too_large;
  case EACCES:
    switch (system_error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return write_fault_of_error(system_error, path);
    default: return write_fault_of_error(ERROR_ACCESS_DENIED, path);
    }
  default: {
    if (errno == EINVAL && system_error == 0) return write_fault::disk_full;
    // The system errors the C library has no errno of its own for.
    write_fault fault = write_fault_of_error(system_error, path);
    return fault == write_fault::disk_full || fault == write_fault::too_large ? fault
                                                                              : write_fault::other;
  }
  }
}

void clear_c_library_error() {
  errno = 0;
  _doserrno = 0;
}

// The 64-bit forms: the others fail on files of 2 GiB or more.
bool is_regular_file(FILE *stream) {
  struct _stat64 info;
  return _fstat64(_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool exists_as_other_than_file(const char *path) {
  struct _stat64 info;
  return _stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFREG;
}

namespace {

// The volume and the file's number on it, which tell a file whatever its
// name; false when the file cannot be opened. Opened for no access at all,
// which no other program's sharing mode refuses.
bool file_identity(const char *path, BY_HANDLE_FILE_INFORMATION *info) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return known;
}

} // namespace

// Another spelling of an input's name (its letters in another case, its short
// name, a link) would be refused by the system only once the output is
// written, for the input held open: such an output is told apart before.
bool same_file(const char *path, const char *other) {
  BY_HANDLE_FILE_INFORMATION a, b;
  return file_identity(path, &a) && file_identity(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

std::string final_path(const char *path) {
  return std::string(path);
}

uint64_t process_number() {
  return uint64_t(_getpid());
}

bool create_new_file(const char *path, bool *name_taken, write_fault *fault) {
  clear_c_library_error();
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  *name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    *fault = c_library_write_fault(nullptr);
    return false;
  }
  _close(fd);
  return true;
}

bool flush_to_disk(const char *path, write_fault *fault) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != 0;
  if (!flushed) *fault = write_fault_of_error(GetLastError(), path);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return flushed;
}

void take_on_attributes(const char *from, const char *to) {
  DWORD old = GetFileAttributesA(to);
  DWORD fresh = GetFileAttributesA(from);
  if (old == INVALID_FILE_ATTRIBUTES || fresh == INVALID_FILE_ATTRIBUTES) return;
  DWORD kept =
      old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept) SetFileAttributesA(from, fresh | kept | FILE_ATTRIBUTE_ARCHIVE);
}

namespace {

// True when another program holds the file open without letting it be
// deleted, which keeps it from being replaced too.
bool held_against_deletion(const char *path) {
  HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace

// The file replaced is the one refused when it is read-only or a folder. A
// file held open is refused as access denied, as a folder without write
// permission is; the two are told apart by asking for the file itself.
bool move_over(const char *from, const char *to, write_fault *fault) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  *fault = write_fault_of_error(GetLastError(), to);
  if (*fault == write_fault::folder_denied && held_against_deletion(to))
    *fault = write_fault::in_use;
  return false;
}

void remove_file(const char *path) {
  struct _stat64 info;
  if (_stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG) remove(path);
}

// Ctrl-C and the end of the console end the process without a handler of
// ours: an unfinished output is left under its temporary name, never under
// the real one.
void hold_interrupts() {}
void let_interrupts_through() {}
void remove_armed_file_on_interrupt() {}
void arm_interrupt(const char *) {}
void disarm_interrupt() {}
