// The file system's helpers under Windows.
#include "engine/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

// The 64-bit forms: the others fail on files of 2 GiB or more.
bool is_regular_file(FILE *stream) {
  struct _stat64 info;
  return _fstat64(_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool exists_as_other_than_file(const char *path) {
  struct _stat64 info;
  return _stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFREG;
}

bool name_exists(const char *path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_read_only(const char *path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

bool has_other_names(const char *path) {
  HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  bool others = GetFileInformationByHandle(file, &information) &&
                GetFileType(file) == FILE_TYPE_DISK && information.nNumberOfLinks > 1;
  CloseHandle(file);
  return others;
}

bool same_file(const char *, const char *) {
  return false;
}

std::string final_path(const char *path) {
  return std::string(path);
}

uint64_t process_number() {
  return uint64_t(_getpid());
}

bool create_new_file(const char *path, bool *name_taken) {
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  *name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return false;
  _close(fd);
  return true;
}

bool flush_to_disk(const char *path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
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

// The system refuses to move a file over a read-only one: the attribute is
// taken off the old file for the move, put back on it when the move fails,
// and put on the new file when it succeeds.
bool move_over(const char *from, const char *to) {
  DWORD old = GetFileAttributesA(to);
  bool read_only = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY);
  if (read_only && !SetFileAttributesA(to, old & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
  if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (read_only) SetFileAttributesA(to, old);
    return false;
  }
  if (read_only) {
    DWORD fresh = GetFileAttributesA(to);
    if (fresh != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(to, fresh | FILE_ATTRIBUTE_READONLY);
  }
  return true;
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
