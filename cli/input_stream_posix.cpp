// The input stream on POSIX systems: open, fstat and read.
#include "cli/input_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
filemap::fault fault_of(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR: return filemap::fault::missing;
  case EISDIR: return filemap::fault::folder;
  case EACCES:
  case EPERM: return filemap::fault::denied;
  default: return filemap::fault::other;
  }
}
} // namespace

bool InputStream::open(const char *path) {
  close();
  size_ = 0;
  // O_NONBLOCK: a FIFO named by mistake must not wait for a writer; it is
  // then refused as not a regular file.
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    fault_ = fault_of(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd_, &info) != 0)
    fault_ = fault_of(errno);
  else if (S_ISDIR(info.st_mode))
    fault_ = filemap::fault::folder;
  else if (!S_ISREG(info.st_mode))
    fault_ = filemap::fault::not_regular;
  else {
    size_ = static_cast<uint64>(info.st_size);
    fault_ = filemap::fault::none;
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return true;
  }
  close();
  return false;
}

void InputStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t InputStream::read(uint8 *into, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, into, n);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}
