// Input and output files on POSIX systems: pread, write and statvfs.
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/system_fault.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

bool InputFile::open(const char *path) {
  close();
  size_ = 0;
  base_ = 0;
  part_ = false;
  // O_NONBLOCK: a FIFO named by mistake must not wait for a writer; it is
  // then refused as not a regular file.
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    fault_ = fault_of_error(errno, path);
    return false;
  }
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    fault_ = fault_of_error(errno, path);
  } else if (S_ISDIR(info.st_mode)) {
    fault_ = filemap::fault::folder;
  } else if (!S_ISREG(info.st_mode)) {
    fault_ = filemap::fault::not_regular;
  } else {
    size_ = uint64(info.st_size);
    fault_ = filemap::fault::none;
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return true;
  }
  close();
  return false;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool InputFile::read_at(uint64 offset, uint8 *into, size_t n) {
  offset += base_;
  while (n > 0) {
    ssize_t got = pread(fd_, into, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false; // an error, or the file ends early
    into += got;
    offset += uint64(got);
    n -= size_t(got);
  }
  return true;
}

bool OutputFile::open(const char *path) {
  close();
  failed_ = hole_at_end_ = false;
  fault_ = write_fault::none;
  position_ = 0;
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  failed_ = fd_ < 0;
  if (failed_) fault_ = write_fault_of_error(static_cast<unsigned long>(errno), path);
  return !failed_;
}

bool OutputFile::write_bytes(const uint8 *data, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd_, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing without an error has met the disk's end.
      fault_ = put < 0 ? write_fault_of_error(static_cast<unsigned long>(errno), nullptr)
                       : write_fault::disk_full;
      return false;
    }
    data += put;
    n -= size_t(put);
  }
  return true;
}

bool OutputFile::pass_over(uint64 n) {
  if (lseek(fd_, off_t(n), SEEK_CUR) != off_t(-1)) return true;
  fault_ = write_fault_of_error(static_cast<unsigned long>(errno), nullptr);
  return false;
}

void OutputFile::note_failure() {
  failed_ = true;
  fault_ = write_fault_of_error(static_cast<unsigned long>(errno), nullptr);
}

bool OutputFile::close() {
  if (fd_ < 0) return false;
  // A hole at the end is no part of the file until its size says so.
  if (!failed_ && hole_at_end_ && ftruncate(fd_, off_t(position_)) != 0) note_failure();
  if (::close(fd_) != 0 && !failed_) note_failure();
  fd_ = -1;
  return !failed_;
}

bool free_space_for(const char *path, uint64 *free_bytes, bool settled) {
  std::string folder = folder_of(path);
  if (folder.empty()) folder = ".";
#ifdef __linux__
  if (settled) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      syncfs(fd);
      ::close(fd);
    }
  }
#else
  if (settled) sync();
#endif
  struct statvfs info;
  if (statvfs(folder.c_str(), &info) != 0) return false;
  *free_bytes = uint64(info.f_bavail) * uint64(info.f_frsize);
  return true;
}
