// The file system's helpers on POSIX systems.
#include "engine/file_system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file that an interrupt removes: one output is written at a
// time. Filled before it is armed and disarmed before the file is moved or
// removed, so that the handler never sees half a name or removes a real one.
char interrupt_path[4096];
volatile sig_atomic_t interrupt_armed = 0;

// The signal mask to go back to when the interrupts are let through.
thread_local sigset_t mask_before_hold;

void on_interrupt(int) {
  if (interrupt_armed) unlink(interrupt_path);
  _exit(1);
}

} // namespace

bool is_regular_file(FILE *stream) {
  struct stat info;
  return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists_as_other_than_file(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISREG(info.st_mode);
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

bool create_new_file(const char *path, bool *name_taken) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return false;
  close(fd);
  return true;
}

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

// The rename is made durable by flushing the folder that holds it. A
// read-only file is renamed over like any other: the folder's permission is
// what counts, and the new file has its permission bits already.
bool move_over(const char *from, const char *to) {
  if (rename(from, to) != 0) return false;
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
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, &mask_before_hold);
}

void let_interrupts_through() {
  pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void remove_armed_file_on_interrupt() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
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
