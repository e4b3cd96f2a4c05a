// Shared extents under Windows: the file system duplicates the input's
// extents into the output (ReFS); every other file system refuses, and the
// output is then written whole.
#include "system/shared_extents.h"
#include "system/win32/wide_path.h"

#include <windows.h>
#include <winioctl.h>

namespace {

// The request and its data, which not every SDK's headers carry.
const DWORD duplicate_extents_to_file =
    CTL_CODE(FILE_DEVICE_FILE_SYSTEM, 209, METHOD_BUFFERED, FILE_WRITE_ACCESS);
struct DuplicateExtents {
  HANDLE source;
  LARGE_INTEGER source_offset, target_offset, byte_count;
};

// The ranges duplicated begin and end on a cluster's boundary; a cluster is
// at most this large, and the output's end is set apart.
const uint64 cluster_bound = 64 * 1024;

HANDLE handle_of(NativeFile file) {
  return reinterpret_cast<HANDLE>(file);
}

bool size_of(HANDLE file, uint64 *size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file, &value)) return false;
  *size = uint64(value.QuadPart);
  return true;
}

bool set_end(HANDLE file, uint64 size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = LONGLONG(size);
  return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool same_volume_disk_files(HANDLE out, HANDLE in) {
  BY_HANDLE_FILE_INFORMATION out_info, in_info;
  return GetFileType(out) == FILE_TYPE_DISK && GetFileType(in) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(out, &out_info) && GetFileInformationByHandle(in, &in_info) &&
         out_info.dwVolumeSerialNumber == in_info.dwVolumeSerialNumber &&
         (out_info.nFileIndexHigh != in_info.nFileIndexHigh ||
          out_info.nFileIndexLow != in_info.nFileIndexLow);
}

} // namespace

Sharing share_extents(NativeFile out_handle, NativeFile in_handle, uint64 offset, uint64 length,
                      bool) {
  HANDLE out = handle_of(out_handle), in = handle_of(in_handle);
  uint64 out_size = 0;
  if (!same_volume_disk_files(out, in) || !size_of(out, &out_size)) return Sharing::none;
  if (length == 0) return Sharing::cloned;
  // The target's range lies inside it before the extents come.
  uint64 end = offset + length;
  if (out_size < end && !set_end(out, end)) return Sharing::none;
  DuplicateExtents request;
  request.source = in;
  request.source_offset.QuadPart = LONGLONG(offset);
  request.target_offset.QuadPart = LONGLONG(offset);
  request.byte_count.QuadPart =
      LONGLONG((length + cluster_bound - 1) / cluster_bound * cluster_bound);
  DWORD returned = 0;
  if (DeviceIoControl(out, duplicate_extents_to_file, &request, sizeof request, nullptr, 0,
                      &returned, nullptr))
    return Sharing::cloned;
  if (out_size < end) set_end(out, out_size);
  return Sharing::none;
}

Sharing CloneOutput::open(const char *path, NativeFile input, bool) {
  close();
  failed_ = false;
  fault_ = write_fault::none;
  HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failed_ = true;
    fault_ = write_fault_of_error(GetLastError(), path);
    return Sharing::none;
  }
  handle_ = reinterpret_cast<NativeFile>(file);
  uint64 input_size = 0;
  Sharing sharing = Sharing::none;
  if (!set_end(file, 0))
    note_failure();
  else if (size_of(handle_of(input), &input_size))
    sharing = share_extents(handle_, input, 0, input_size);
  if (sharing != Sharing::none) return sharing;
  if (!failed_ && !set_end(file, 0)) note_failure();
  CloseHandle(file);
  handle_ = -1;
  return Sharing::none;
}

bool CloneOutput::takes_direct_outputs() {
  return false;
}

void CloneOutput::note_failure() {
  failed_ = true;
  fault_ = write_fault_of_error(GetLastError(), nullptr);
}

bool CloneOutput::write_at(uint64 offset, const uint8 *data, size_t n) {
  if (failed_ || handle_ == -1) return false;
  while (n > 0) {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD want = n < (1u << 30) ? DWORD(n) : (1u << 30), put = 0;
    if (!WriteFile(handle_of(handle_), data, want, &put, &at)) {
      note_failure();
      return false;
    }
    // A write that takes nothing without an error has met the disk's end.
    if (put == 0) {
      failed_ = true;
      fault_ = write_fault::disk_full;
      return false;
    }
    data += put;
    offset += put;
    n -= put;
  }
  return true;
}

bool CloneOutput::set_size(uint64 size) {
  if (failed_ || handle_ == -1) return false;
  if (set_end(handle_of(handle_), size)) return true;
  note_failure();
  return false;
}

// Windows writes the blocks out at the flush.
void CloneOutput::start_writeback(uint64, uint64) const {}

bool CloneOutput::close() {
  if (handle_ == -1) return false;
  if (!CloseHandle(handle_of(handle_)) && !failed_) note_failure();
  handle_ = -1;
  return !failed_;
}
