// Folders on POSIX systems: lstat, opendir, mkdir, rmdir, rename, and the
// casefold attribute or a case-folding file system.
#include "system/folder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace {

PathInfo info_of(const struct stat &st) {
  PathInfo info;
  if (S_ISLNK(st.st_mode))
    info.kind = PathKind::link;
  else if (S_ISDIR(st.st_mode))
    info.kind = PathKind::folder;
  else if (S_ISREG(st.st_mode)) {
    info.kind = PathKind::file;
    info.size = uint64(st.st_size);
    info.executable = (st.st_mode & S_IXUSR) != 0;
  } else
    info.kind = PathKind::other;
  return info;
}

#if defined(__linux__)
// The file systems whose names never differ by case alone: FAT, exFAT and
// NTFS, the latter two also through FUSE, where only the mount table tells.
bool file_system_folds_case(int fd, const char *path) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
  case 0x4d44:     // FAT
  case 0x2011BAB0: // exFAT
  case 0x5346544e: // NTFS
  case 0x7366746e: // NTFS, the newer driver
    return true;
  case 0x65735546: break; // FUSE: asked of the mount table below
  default: return false;
  }
  char resolved[PATH_MAX];
  if (!realpath(path, resolved)) return false;
  FILE *mounts = fopen("/proc/self/mounts", "re");
  if (!mounts) return false;
  // The longest mount point that holds the folder is its mount.
  char line[4096], best_type[64] = "";
  size_t best = 0;
  while (fgets(line, sizeof line, mounts)) {
    char source[1024], point[2048], type[64];
    if (sscanf(line, "%1023s %2047s %63s", source, point, type) != 3) continue;
    size_t n = strlen(point);
    bool holds = strncmp(resolved, point, n) == 0 &&
                 (resolved[n] == '/' || resolved[n] == 0 || (n == 1 && point[0] == '/'));
    if (holds && n >= best) {
      best = n;
      snprintf(best_type, sizeof best_type, "%s", type);
    }
  }
  fclose(mounts);
  // Mounts of a block device through FUSE are NTFS or exFAT drivers.
  return strcmp(best_type, "fuseblk") == 0 || strstr(best_type, "ntfs") ||
         strstr(best_type, "exfat");
}
#endif

} // namespace

PathInfo path_info(const char *path) {
  struct stat st;
  if (lstat(path, &st) != 0) return PathInfo();
  return info_of(st);
}

// fstatat on the open folder, never following a link.
bool list_folder(const char *path, std::vector<FolderEntry> &entries) {
  DIR *listing = opendir(path);
  if (!listing) return false;
  int fd = dirfd(listing);
  bool ok = true;
  errno = 0;
  while (const dirent *entry = readdir(listing)) {
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue; // removed meanwhile
      ok = false;
      break;
    }
    entries.push_back({entry->d_name, info_of(st)});
    errno = 0;
  }
  if (ok && errno != 0) ok = false;
  closedir(listing);
  return ok;
}

bool folder_folds_case(const char *path) {
  std::string folder(path);
  // The nearest folder that exists: a new folder takes its parent's attribute.
  for (;;) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) {
      folder = ".";
      break;
    }
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
#if defined(__linux__)
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool folds = false;
#ifdef FS_CASEFOLD_FL
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL)) folds = true;
#endif
  if (!folds) folds = file_system_folds_case(fd, folder.c_str());
  close(fd);
  return folds;
#else
  return false;
#endif
}

bool system_keeps_windows_names() {
  return false;
}

bool make_folder(const char *path, write_fault *fault) {
  if (mkdir(path, 0777) == 0) return true;
  int error = errno;
  struct stat st;
  if (error == EEXIST && lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return true;
  *fault = write_fault_of_error(static_cast<unsigned long>(error), nullptr);
  return false;
}

bool remove_folder(const char *path) {
  return rmdir(path) == 0 || errno == ENOENT;
}

// The execute bits follow the read bits, as a file made executable by hand.
void set_executable(const char *path, bool executable) {
  struct stat st;
  if (stat(path, &st) != 0) return;
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = executable ? mode | ((mode & 0444) >> 2) : mode & ~mode_t(0111);
  if (wanted != mode) chmod(path, wanted);
}

bool move_unflushed(const char *from, const char *to, write_fault *fault) {
  if (rename(from, to) == 0) return true;
  *fault = write_fault_of_error(static_cast<unsigned long>(errno), nullptr);
  return false;
}

void flush_folder(const char *path) {
  int fd = open(path[0] ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
