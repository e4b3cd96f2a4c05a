// Shared extents under Linux: a clone of the range (FICLONERANGE, on XFS and
// btrfs among others), then the system's copy (copy_file_range, which shares
// extents where the file system can, and copies inside the system where not);
// the changed blocks handed to the disk early with sync_file_range.
#include "system/shared_extents.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

namespace {

// One call of the system's copy copies at most this much, so that a short
// count is met as any other.
const size_t copy_piece = size_t(1) << 30;

bool same_file_system_regular_files(int out, int in) {
  struct stat out_info, in_info;
  return fstat(out, &out_info) == 0 && fstat(in, &in_info) == 0 && S_ISREG(out_info.st_mode) &&
         S_ISREG(in_info.st_mode) && out_info.st_dev == in_info.st_dev &&
         out_info.st_ino != in_info.st_ino;
}

} // namespace

Sharing share_extents(NativeFile out_handle, NativeFile in_handle, uint64 offset, uint64 length,
                      bool copy_too) {
  int out = int(out_handle), in = int(in_handle);
  if (!same_file_system_regular_files(out, in)) return Sharing::none;
  if (length == 0) return Sharing::cloned;
#ifdef FICLONERANGE
  // The range's end need not fall on a block's where it is the input's end.
  struct file_clone_range range = {in, offset, length, offset};
  if (ioctl(out, FICLONERANGE, &range) == 0) return Sharing::cloned;
#endif
  if (!copy_too) return Sharing::none;
#ifdef __linux__
  loff_t in_at = loff_t(offset), out_at = loff_t(offset);
  while (length > 0) {
    ssize_t copied = copy_file_range(in, &in_at, out, &out_at,
                                     length < copy_piece ? size_t(length) : copy_piece, 0);
    if (copied < 0 && errno == EINTR) continue;
    // An error, or the input ends before the range does.
    if (copied <= 0) return Sharing::none;
    length -= uint64(copied);
  }
  return Sharing::copied;
#else
  return Sharing::none;
#endif
}

Sharing CloneOutput::open(const char *path, NativeFile input, bool copy_too) {
  close();
  failed_ = false;
  fault_ = write_fault::none;
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    failed_ = true;
    fault_ = write_fault_of_error(static_cast<unsigned long>(errno), path);
    return Sharing::none;
  }
  handle_ = fd;
  struct stat input_info;
  Sharing sharing = Sharing::none;
  if (ftruncate(fd, 0) != 0) {
    note_failure();
  } else if (fstat(int(input), &input_info) == 0) {
    sharing = share_extents(fd, input, 0, uint64(input_info.st_size), copy_too);
  }
  if (sharing != Sharing::none) return sharing;
  // What a copy stopped halfway left goes, so that the caller writes the
  // output from an empty file as always.
  if (!failed_ && ftruncate(fd, 0) != 0) note_failure();
  ::close(fd);
  handle_ = -1;
  return Sharing::none;
}

bool CloneOutput::takes_direct_outputs() {
  return false;
}

void CloneOutput::note_failure() {
  failed_ = true;
  fault_ = write_fault_of_error(static_cast<unsigned long>(errno), nullptr);
}

bool CloneOutput::write_at(uint64 offset, const uint8 *data, size_t n) {
  if (failed_ || handle_ < 0) return false;
  while (n > 0) {
    ssize_t put = pwrite(int(handle_), data, n, off_t(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing without an error has met the disk's end.
      if (put < 0) {
        note_failure();
      } else {
        failed_ = true;
        fault_ = write_fault::disk_full;
      }
      return false;
    }
    data += put;
    offset += uint64(put);
    n -= size_t(put);
  }
  return true;
}

bool CloneOutput::set_size(uint64 size) {
  if (failed_ || handle_ < 0) return false;
  if (ftruncate(int(handle_), off_t(size)) == 0) return true;
  note_failure();
  return false;
}

void CloneOutput::start_writeback(uint64 offset, uint64 n) const {
#ifdef __linux__
  if (handle_ >= 0 && n > 0)
    sync_file_range(int(handle_), off64_t(offset), off64_t(n), SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)n;
#endif
}

bool CloneOutput::close() {
  if (handle_ < 0) return false;
  if (::close(int(handle_)) != 0 && !failed_) note_failure();
  handle_ = -1;
  return !failed_;
}
