// The mapped file on POSIX systems: open, fstat and a read-only mmap.
#include "engine/filemap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool filemap::open(const char *filename, unsigned mode) {
  if (mode != mode_read) return false;
  // O_NONBLOCK: opening a FIFO by mistake must not wait for a writer; it is
  // then refused below as not a regular file.
  int fd = ::open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool mappable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                  static_cast<std::uint64_t>(info.st_size) <= UINT32_MAX;
  if (mappable) {
    void *view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view != MAP_FAILED) {
      size_ = static_cast<std::uint32_t>(info.st_size);
      data_ = static_cast<std::uint8_t *>(view);
    }
  }
  // The mapping holds the file by itself.
  ::close(fd);
  return data_ != nullptr;
}

void filemap::close() {
  if (data_) {
    munmap(data_, size_);
    data_ = nullptr;
  }
}
