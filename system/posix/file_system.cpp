// The file system's helpers on POSIX systems.
#include "system/file_system.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file that an interrupt removes: one output is written at a
// time. Filled before it is armed and disarmed before the file is moved or
// removed, so that the handler never sees half a name or removes a real one.
char interrupt_path[4096];
volatile sig_atomic_t interrupt_armed = 0;

// The line an interrupt writes, in two buffers: the one in use is never
// written over, so that the handler reads a whole line whenever it comes.
char interrupt_lines[2][512];
std::atomic<int> interrupt_line_in_use{-1};
std::atomic<int> erase_width{0};
bool tell_on_interrupt = false;

// Holds of the interrupts; an interrupt that came meanwhile; and whether one
// thread has begun to end the process, which happens once.
std::atomic<int> holds{0};
std::atomic<bool> interrupt_pending{false};
std::atomic<bool> ending{false};

void write_all(const char *text, size_t size) {
  while (size > 0) {
    ssize_t put = write(STDERR_FILENO, text, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    size -= size_t(put);
  }
}

// Only calls that are safe in a signal handler: unlink, write and _exit.
void end_interrupted() {
  if (ending.exchange(true)) {
    // Another thread ends the process now.
    for (;;) pause();
  }
  if (interrupt_armed) unlink(interrupt_path);
  if (tell_on_interrupt) {
    char erase[258];
    int width = erase_width.load();
    if (width > 0) {
      if (width > 256) width = 256;
      erase[0] = '\r';
      memset(erase + 1, ' ', size_t(width));
      erase[width + 1] = '\r';
      write_all(erase, size_t(width) + 2);
    }
    int in_use = interrupt_line_in_use.load();
    if (in_use >= 0) {
      const char *line = interrupt_lines[in_use];
      write_all(line, strlen(line));
      write_all("\n", 1);
    }
  }
  _exit(1);
}

void on_interrupt(int) {
  interrupt_pending = true;
  if (holds.load() == 0) end_interrupted();
}

void block_interrupts() {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

// What a lock attempt found.
enum class Locking { locked, held, unsupported };

// A lock on the open file, not the process's: the program opens and closes
// the same file through other descriptors while it writes, which would let a
// per-process lock go. Never waits.
Locking lock_descriptor(int fd, bool exclusive) {
#ifdef F_OFD_SETLK
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = short(exclusive ? F_WRLCK : F_RDLCK);
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Locking::locked;
#else
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Locking::locked;
#endif
  return errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK ? Locking::held
                                                                    : Locking::unsupported;
}

// True when the path names the file open on `fd` still.
bool names_file(const char *path, int fd) {
  struct stat named, opened;
  return lstat(path, &named) == 0 && fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

} // namespace

write_fault write_fault_of_error(unsigned long error, const char *path) {
  switch (int(error)) {
  case ENOENT:
  case ENOTDIR: return write_fault::no_folder;
  case EISDIR: return write_fault::folder;
  case EACCES:
  case EPERM: {
    // Opening a file that exists is refused for the file itself, anything
    // else for its folder.
    struct stat info;
    if (path && stat(path, &info) == 0)
      return S_ISDIR(info.st_mode) ? write_fault::folder : write_fault::read_only;
    return write_fault::folder_denied;
  }
  case ETXTBSY: return write_fault::in_use;
  case ENOSPC:
#ifdef EDQUOT
  case EDQUOT:
#endif
    return write_fault::disk_full;
  case EROFS: return write_fault::read_only_disk;
  case EFBIG: return write_fault::too_large;
  default: return write_fault::other;
  }
}

write_fault c_library_write_fault(const char *path) {
  if (errno == 0) return write_fault::disk_full;
  return write_fault_of_error(static_cast<unsigned long>(errno), path);
}

void clear_c_library_error() {
  errno = 0;
}

bool is_regular_file(FILE *stream) {
  struct stat info;
  return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists_as_other_than_file(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

bool is_folder(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool name_exists(const char *path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

bool is_read_only(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool has_other_names(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

// A mapping does not keep a file from being replaced or written here, and an
// output that took an input's place under another name would cost the user
// that input.
bool same_file(const char *path, const char *other) {
  struct stat a, b;
  return stat(path, &a) == 0 && stat(other, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string final_path(const char *path) {
  std::string final(path);
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char *resolved = realpath(path, nullptr)) {
      final = resolved;
      free(resolved);
    }
  }
  return final;
}

uint64_t process_number() {
  return uint64_t(getpid());
}

// Between the file's making and its lock, another run may take the file for
// one left behind and remove it: the name is then taken afresh.
bool create_locked_file(const char *path, FileLock &lock, bool *name_taken, write_fault *fault) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    *fault = write_fault_of_error(static_cast<unsigned long>(errno), nullptr);
    return false;
  }
  if (lock_descriptor(fd, true) == Locking::held || !names_file(path, fd)) {
    close(fd);
    *name_taken = true;
    return false;
  }
  lock.handle = fd;
  return true;
}

// A file system without locks still takes the file: a later run leaves it
// alone there, as it cannot lock it either.
bool lock_file(const char *path, FileLock &lock, write_fault *fault) {
  int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    *fault = write_fault_of_error(static_cast<unsigned long>(errno), path);
    return false;
  }
  struct stat info;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular || lock_descriptor(fd, true) == Locking::held) {
    *fault = regular ? write_fault::in_use : write_fault::other;
    close(fd);
    return false;
  }
  lock.handle = fd;
  return true;
}

void unlock_file(FileLock &lock) {
  if (lock.handle >= 0) close(int(lock.handle));
  lock.handle = -1;
}

// A shared lock is enough to learn that no writer holds the file. Two runs
// may both take it; the name is checked again just before the removal, so
// that a new file made under the same name in between is not removed.
void remove_if_abandoned(const char *path) {
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) return;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (names_file(path, fd) && lock_descriptor(fd, false) == Locking::locked && names_file(path, fd))
    unlink(path);
  close(fd);
}

void remove_abandoned_files(const std::string &folder, bool (*ours)(const char *name)) {
  DIR *listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  while (const dirent *entry = readdir(listing))
    if (ours(entry->d_name)) remove_if_abandoned((folder + entry->d_name).c_str());
  closedir(listing);
}

bool flush_to_disk(const char *path, write_fault *fault) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  bool flushed = fd >= 0 && fsync(fd) == 0;
  if (!flushed) *fault = write_fault_of_error(static_cast<unsigned long>(errno), path);
  if (fd >= 0) close(fd);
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

// The rename is made durable by flushing the folder that holds it. A
// read-only file is renamed over like any other: the folder's permission is
// what counts, and the new file has its permission bits already.
bool move_over(const char *from, const char *to, FileLock &lock, write_fault *fault) {
  if (rename(from, to) != 0) {
    *fault = write_fault_of_error(static_cast<unsigned long>(errno), nullptr);
    return false;
  }
  unlock_file(lock);
  std::string folder = folder_of(to);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void remove_file(const char *path) {
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) unlink(path);
}

void hold_interrupts() {
  ++holds;
}

bool interrupt_requested() {
  return interrupt_pending.load();
}

// The thread that ends the process here takes no other interrupt meanwhile.
void let_interrupts_through() {
  if (--holds == 0 && interrupt_pending) {
    block_interrupts();
    end_interrupted();
  }
}

// The three interrupts are held back while the handler runs, so that one
// never cuts another short. The handler returns only during a hold, and the
// call it cut short (a line being logged, say) then goes on.
void remove_armed_file_on_interrupt(bool tell) {
  tell_on_interrupt = tell;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void arm_interrupt(const char *path) {
  interrupt_armed = 0;
  if (strlen(path) >= sizeof interrupt_path) return;
  strcpy(interrupt_path, path);
  interrupt_armed = 1;
}

void disarm_interrupt() {
  interrupt_armed = 0;
}

// A line too long for the buffer is cut at its end.
void set_interrupt_line(const char *text) {
  int next = interrupt_line_in_use.load() == 0 ? 1 : 0;
  snprintf(interrupt_lines[next], sizeof interrupt_lines[next], "%s", text);
  interrupt_line_in_use = next;
}

void set_interrupt_erase_width(int width) {
  erase_width = width;
}
