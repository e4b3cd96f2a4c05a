// The file system's helpers under Windows.
#include "engine/file_system.h"

#include <cstring>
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

bool same_file(const char *, const char *) {
  return false;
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
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool create_locked_file(const char *path, FileLock &lock, bool *name_taken) {
  HANDLE file = open_locking(path, CREATE_NEW);
  DWORD error = GetLastError();
  *name_taken =
      file == INVALID_HANDLE_VALUE && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  if (file == INVALID_HANDLE_VALUE) return false;
  lock.handle = intptr_t(file);
  return true;
}

// A run that still writes the file holds it without sharing deleting, so an
// open that asks to delete it fails.
bool lock_file(const char *path, FileLock &lock) {
  HANDLE probe = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe != INVALID_HANDLE_VALUE)
    CloseHandle(probe);
  else if (GetLastError() == ERROR_SHARING_VIOLATION)
    return false;
  HANDLE file = open_locking(path, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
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
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
    return;
  DeleteFileA(path);
}

void remove_abandoned_files(const std::string &folder, bool (*ours)(const char *name)) {
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA((folder + "*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    if (ours(found.cFileName)) remove_if_abandoned((folder + found.cFileName).c_str());
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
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

bool move_over(const char *from, const char *to, FileLock &lock) {
  unlock_file(lock);
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove_file(const char *path) {
  struct _stat64 info;
  if (_stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG) remove(path);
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
