// The file system's helpers under Windows.
#include "system/file_system.h"
#include "system/win32/wide_path.h"

#include <cstring>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

namespace {
// Errors that some of the system's headers leave out.
constexpr DWORD disk_quota_exceeded = 1295;   // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD file_system_limitation = 665; // ERROR_FILE_SYSTEM_LIMITATION

DWORD attributes_of(const char *path) {
  return GetFileAttributesW(system_path(path).c_str());
}

HANDLE open_path(const char *path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags) {
  return CreateFileW(system_path(path).c_str(), access, sharing, nullptr, disposition, flags,
                     nullptr);
}

const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What a path names, links followed: nothing (or nothing that opens), a
// regular file, or something else (a folder, a device). Asked of the system
// by a handle of no access, which no other program's sharing refuses, rather
// than the C library's stat, which takes no path in the long form.
enum class Named { nothing, file, other };

Named what_is_named(const char *path) {
  HANDLE file = open_path(path, 0, share_all, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return Named::nothing;
  BY_HANDLE_FILE_INFORMATION info;
  bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                 !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(file);
  return regular ? Named::file : Named::other;
}

} // namespace

write_fault write_fault_of_error(unsigned long error, const char *path) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_BAD_NETPATH: return write_fault::no_folder;
  case ERROR_ACCESS_DENIED: {
    // A folder, and a file marked read-only, are refused as themselves
    // whatever was asked; anything else for the folder.
    DWORD attributes = path ? attributes_of(path) : INVALID_FILE_ATTRIBUTES;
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
  return what_is_named(path) == Named::other;
}

bool is_folder(const char *path) {
  DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool name_exists(const char *path) {
  return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_read_only(const char *path) {
  DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

bool has_other_names(const char *path) {
  HANDLE file =
      open_path(path, FILE_READ_ATTRIBUTES, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  bool others = GetFileInformationByHandle(file, &information) &&
                GetFileType(file) == FILE_TYPE_DISK && information.nNumberOfLinks > 1;
  CloseHandle(file);
  return others;
}

namespace {

// The volume and the file's number on it, which tell a file whatever its
// name; false when the file cannot be opened. Opened for no access at all,
// which no other program's sharing mode refuses.
bool file_identity(const char *path, BY_HANDLE_FILE_INFORMATION *info) {
  HANDLE file = open_path(path, 0, share_all, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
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

namespace {

// The lock is a handle that reads the file and shares reading and writing
// only: while it is open no other process can delete or move the file, and
// this one may still write it.
HANDLE open_locking(const char *path, DWORD disposition) {
  return open_path(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition,
                   FILE_ATTRIBUTE_NORMAL);
}

} // namespace

bool create_locked_file(const char *path, FileLock &lock, bool *name_taken, write_fault *fault) {
  HANDLE file = open_locking(path, CREATE_NEW);
  DWORD error = GetLastError();
  *name_taken =
      file == INVALID_HANDLE_VALUE && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  if (file == INVALID_HANDLE_VALUE) {
    *fault = write_fault_of_error(error, nullptr);
    return false;
  }
  lock.handle = intptr_t(file);
  return true;
}

// A run that still writes the file holds it without sharing deleting, so an
// open that asks to delete it fails.
bool lock_file(const char *path, FileLock &lock, write_fault *fault) {
  HANDLE probe = open_path(path, DELETE, share_all, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
  } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
    *fault = write_fault::in_use;
    return false;
  }
  HANDLE file = open_locking(path, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    *fault = write_fault_of_error(GetLastError(), path);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *fault = write_fault::folder;
    CloseHandle(file);
    return false;
  }
  lock.handle = intptr_t(file);
  return true;
}

void unlock_file(FileLock &lock) {
  if (lock.handle != -1) CloseHandle(HANDLE(lock.handle));
  lock.handle = -1;
}

// The delete fails while the file's writer lives: its lock does not share
// deleting. Read-only files and links are left alone.
void remove_if_abandoned(const char *path) {
  DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
    return;
  DeleteFileW(system_path(path).c_str());
}

void remove_abandoned_files(const std::string &folder, bool (*ours)(const char *name)) {
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileExW(system_path((folder + "*").c_str()).c_str(), FindExInfoBasic,
                                    &found, FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = narrow(found.cFileName);
    if (ours(name.c_str())) remove_if_abandoned((folder + name).c_str());
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
}

bool flush_to_disk(const char *path, write_fault *fault) {
  HANDLE file = open_path(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL);
  bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != 0;
  if (!flushed) *fault = write_fault_of_error(GetLastError(), path);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return flushed;
}

void take_on_attributes(const char *from, const char *to) {
  DWORD old = attributes_of(to);
  DWORD fresh = attributes_of(from);
  if (old == INVALID_FILE_ATTRIBUTES || fresh == INVALID_FILE_ATTRIBUTES) return;
  DWORD kept =
      old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept) SetFileAttributesW(system_path(from).c_str(), fresh | kept | FILE_ATTRIBUTE_ARCHIVE);
}

namespace {

// True when another program holds the file open without letting it be
// deleted, which keeps it from being replaced too.
bool held_against_deletion(const char *path) {
  HANDLE file = open_path(path, DELETE, share_all, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace

// The system refuses to move a file over a read-only one: the attribute is
// taken off the old file for the move, put back on it when the move fails,
// and put on the new file when it succeeds. A file held open is refused as
// access denied, as a folder without write permission is; the two are told
// apart by asking for the file itself.
bool move_over(const char *from, const char *to, FileLock &lock, write_fault *fault) {
  unlock_file(lock);
  std::wstring source = system_path(from), target = system_path(to);
  DWORD old = GetFileAttributesW(target.c_str());
  bool read_only = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY);
  if (read_only && !SetFileAttributesW(target.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
    *fault = write_fault_of_error(GetLastError(), to);
    return false;
  }
  if (!MoveFileExW(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *fault = write_fault_of_error(GetLastError(), to);
    if (*fault == write_fault::folder_denied && held_against_deletion(to))
      *fault = write_fault::in_use;
    if (read_only) SetFileAttributesW(target.c_str(), old);
    return false;
  }
  if (read_only) {
    DWORD fresh = GetFileAttributesW(target.c_str());
    if (fresh != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(target.c_str(), fresh | FILE_ATTRIBUTE_READONLY);
  }
  return true;
}

void remove_file(const char *path) {
  if (what_is_named(path) == Named::file) DeleteFileW(system_path(path).c_str());
}

namespace {

// Holds are a section that the console's handler enters too: it waits for a
// step that must not be cut in two, and once in, it never leaves.
struct HoldSection {
  CRITICAL_SECTION section;
  HoldSection() { InitializeCriticalSection(&section); }
} holds;

char interrupt_line[512];
volatile LONG erase_width = 0;
volatile LONG interrupt_came = 0;

void write_all(HANDLE to, const char *text, DWORD size) {
  DWORD put = 0;
  while (size > 0 && WriteFile(to, text, size, &put, nullptr) && put > 0) {
    text += put;
    size -= put;
  }
}

// Ctrl-C, Ctrl-Break and the end of the console run this on a thread of its
// own while the output is still open, so the temporary file cannot be removed
// here: the next run that writes in its folder removes it.
BOOL WINAPI on_console_event(DWORD) {
  InterlockedExchange(&interrupt_came, 1);
  EnterCriticalSection(&holds.section);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  LONG width = erase_width;
  if (width > 0) {
    char erase[258];
    if (width > 256) width = 256;
    erase[0] = '\r';
    memset(erase + 1, ' ', size_t(width));
    erase[width + 1] = '\r';
    write_all(error, erase, DWORD(width) + 2);
  }
  if (interrupt_line[0]) {
    write_all(error, interrupt_line, DWORD(strlen(interrupt_line)));
    write_all(error, "\r\n", 2);
  }
  TerminateProcess(GetCurrentProcess(), 1);
  return TRUE;
}

} // namespace

void hold_interrupts() {
  EnterCriticalSection(&holds.section);
}

void let_interrupts_through() {
  LeaveCriticalSection(&holds.section);
}

bool interrupt_requested() {
  return interrupt_came != 0;
}

// Only where something is told: without that the system's own ending leaves
// the same files behind.
void remove_armed_file_on_interrupt(bool tell) {
  if (tell) SetConsoleCtrlHandler(on_console_event, TRUE);
}

void arm_interrupt(const char *) {}
void disarm_interrupt() {}

void set_interrupt_line(const char *text) {
  hold_interrupts();
  snprintf(interrupt_line, sizeof interrupt_line, "%s", text);
  let_interrupts_through();
}

void set_interrupt_erase_width(int width) {
  InterlockedExchange(&erase_width, LONG(width));
}
