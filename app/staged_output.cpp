// Temporary files beside their outputs, moved into place when whole.
#include "app/staged_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// The temporary file that an interrupt removes: one output is written at a
// time. Filled before it is armed and disarmed before the file is moved or
// removed, so that the handler never sees half a name or removes a real one.
char interrupt_path[4096];
volatile sig_atomic_t interrupt_armed = 0;

// Holds back SIGINT, SIGTERM and SIGHUP for a step that must not be cut in
// two: making a temporary file and arming the interrupt for it, or moving it
// into place and disarming. A signal held back arrives right after.
class InterruptsHeld {
public:
#ifdef _WIN32
  InterruptsHeld() {}
#else
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~InterruptsHeld() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }

private:
  sigset_t saved_;
#endif
};

void arm_interrupt(const char *path) {
  interrupt_armed = 0;
  if (strlen(path) >= sizeof interrupt_path) return;
  strcpy(interrupt_path, path);
  interrupt_armed = 1;
}

// The folder part of a path, its last separator included; empty for a bare name.
orva::string folder_of(const char *path) {
  const char *end = path;
  for (const char *p = path; *p; ++p) {
#ifdef _WIN32
    if (*p == '\\' || *p == ':') end = p + 1;
#endif
    if (*p == '/') end = p + 1;
  }
  orva::string folder;
  folder.assign_bounded(path, uint32_t(end - path) + 1);
  return folder;
}

// A name that is new in its folder each time, from the clock, the process and
// a counter, spread by a 64-bit mix.
uint64_t next_name_seed() {
  static uint64_t counter = 0;
#ifdef _WIN32
  uint64_t process = uint64_t(_getpid());
#else
  uint64_t process = uint64_t(getpid());
#endif
  uint64_t x = uint64_t(time(nullptr)) ^ (uint64_t(clock()) << 20) ^ (process << 40) ^
               (++counter * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Creates the file only when no file of that name exists.
bool create_new_file(const char *path) {
#ifdef _WIN32
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  _close(fd);
#else
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
#endif
  return true;
}

#ifdef _WIN32
bool flush_to_disk(const char *path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

// The attributes a user sets on a file; the new content is marked for the
// next backup, as any change is.
void take_on_attributes(const char *from, const char *to) {
  DWORD old = GetFileAttributesA(to);
  DWORD fresh = GetFileAttributesA(from);
  if (old == INVALID_FILE_ATTRIBUTES || fresh == INVALID_FILE_ATTRIBUTES) return;
  DWORD kept =
      old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept) SetFileAttributesA(from, fresh | kept | FILE_ATTRIBUTE_ARCHIVE);
}

bool move_over(const char *from, const char *to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
bool flush_to_disk(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool flushed = fsync(fd) == 0;
  close(fd);
  return flushed;
}

// The owner first: changing it clears the set-user-ID and set-group-ID bits,
// which the permission bits then restore.
void take_on_attributes(const char *from, const char *to) {
  struct stat old;
  if (stat(to, &old) != 0) return;
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    if (chown(from, old.st_uid, old.st_gid) != 0) {
      // Only the superuser may give a file away; the new content is then ours.
    }
  }
  chmod(from, old.st_mode & 07777);
}

// The rename is made durable too, by flushing the folder that holds it.
bool move_over(const char *from, const char *to) {
  if (rename(from, to) != 0) return false;
  orva::string folder = folder_of(to);
  int fd = open(folder.data[0] ? folder.data : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void on_interrupt(int) {
  if (interrupt_armed) unlink(interrupt_path);
  _exit(1);
}
#endif

// Removes a regular file only: an adopted name may belong to a folder or a
// device that the output could not be written to.
void remove_file(const char *path) {
  struct stat info;
#ifdef _WIN32
  if (stat(path, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) remove(path);
#else
  if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) unlink(path);
#endif
}

} // namespace

orva::string final_path(const char *path) {
  orva::string final(path);
#ifndef _WIN32
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char *resolved = realpath(path, nullptr)) {
      final = resolved;
      free(resolved);
    }
  }
#endif
  return final;
}

// Removed before the interrupt is disarmed: an interrupt in between removes
// a file that is gone already, which does no harm.
StagedOutput::~StagedOutput() {
  if (!armed_) return;
  remove_file(temporary_);
  interrupt_armed = 0;
}

bool StagedOutput::reserve(const char *destination) {
  destination_ = final_path(destination);
  struct stat info;
  if (stat(destination_, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG) {
    temporary_ = destination_;
    direct_ = true;
    return true;
  }
  orva::string folder = folder_of(destination_);
  // Ten characters: a dot keeps the file out of plain listings natively.
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t seed = next_name_seed();
    char name[] = ".kvt000000";
    for (int i = 4; i < 10; ++i, seed /= 36) name[i] = digits[seed % 36];
    temporary_ = folder;
    temporary_.append(name);
    InterruptsHeld held;
    if (create_new_file(temporary_)) {
      armed_ = true;
      arm_interrupt(temporary_);
      return true;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

void StagedOutput::adopt(const char *temporary, const char *destination) {
  temporary_ = temporary;
  destination_ = destination;
  armed_ = true;
  arm_interrupt(temporary_);
}

bool StagedOutput::commit() {
  if (direct_) return true;
  if (!armed_) return false;
  armed_ = false;
  bool moved = false;
  if (flush_to_disk(temporary_)) {
    take_on_attributes(temporary_, destination_);
    InterruptsHeld held;
    moved = move_over(temporary_, destination_);
    if (moved) interrupt_armed = 0;
  }
  if (!moved) {
    remove_file(temporary_);
    interrupt_armed = 0;
  }
  return moved;
}

void remove_temporary_file_on_interrupt() {
#ifndef _WIN32
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
#endif
}
