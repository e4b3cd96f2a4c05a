// The mapped file on POSIX systems: open, fstat and a read-only mmap.
#include "system/filemap.h"
#include "system/system_fault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What an empty file maps to: a block of no bytes that is still an address.
std::uint8_t empty_file[1];

} // namespace

bool filemap::open(const char *filename, unsigned mode) {
  close();
  size_ = 0;
  fault_ = fault::other;
  if (mode != mode_read) return false;
  // O_NONBLOCK: opening a FIFO by mistake must not wait for a writer; it is
  // then refused below as not a regular file.
  int fd = ::open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    fault_ = fault_of_error(errno, filename);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    fault_ = fault_of_error(errno, filename);
  } else if (S_ISDIR(info.st_mode)) {
    fault_ = fault::folder;
  } else if (!S_ISREG(info.st_mode)) {
    fault_ = fault::not_regular;
  } else if (static_cast<std::uint64_t>(info.st_size) > UINT32_MAX) {
    fault_ = fault::too_large;
  } else if (info.st_size == 0) {
    data_ = empty_file;
  } else {
    void *view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view != MAP_FAILED) {
      size_ = static_cast<std::uint32_t>(info.st_size);
      data_ = static_cast<std::uint8_t *>(view);
    } else {
      fault_ = fault_of_error(errno, filename);
    }
  }
  // The mapping holds the file by itself.
  ::close(fd);
  if (data_) fault_ = fault::none;
  return data_ != nullptr;
}

void filemap::close() {
  if (data_ && data_ != empty_file) munmap(data_, size_);
  data_ = nullptr;
}

filemap::fault fault_of_error(unsigned long error, const char *) {
  switch (int(error)) {
  case ENOENT:
  case ENOTDIR: return filemap::fault::missing;
  case EISDIR: return filemap::fault::folder;
  case EACCES:
  case EPERM: return filemap::fault::denied;
  case ENOMEM: return filemap::fault::address_space;
  case EFBIG:
  case EOVERFLOW: return filemap::fault::too_large;
  default: return filemap::fault::other;
  }
}
