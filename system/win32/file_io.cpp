// Input and output files on Windows: CreateFileW, ReadFile at offsets,
// WriteFile and GetDiskFreeSpaceExW.
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/system_fault.h"
#include "system/win32/wide_path.h"

#include <string>
#include <windows.h>

namespace {

// One call reads or writes at most this much.
const DWORD piece = 1u << 30;
} // namespace

// On success the handle stays open and size_ holds the length; on failure fault_ says why and no
// handle is kept. Only disk files pass, so a pipe or console ends as not_regular. Sharing reading
// alone keeps other programs from opening the file to write while it is held.
bool InputFile::open(const char *path) {
  close();
  size_ = 0;
  base_ = 0;
  part_ = false;
  HANDLE file =
      CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fault_ = fault_of_error(GetLastError(), path);
    return false;
  }
  // Stored before the checks, so that the close() they fall through to releases it.
  handle_ = file;
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    fault_ = filemap::fault::not_regular;
  } else if (!GetFileSizeEx(file, &size)) {
    fault_ = fault_of_error(GetLastError(), path);
  } else {
    size_ = uint64(size.QuadPart);
    fault_ = filemap::fault::none;
    return true;
  }
  close();
  return false;
}

void InputFile::close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

// All or nothing: an end of file before n bytes returns false, though part of the buffer may be
// filled by then. The offset counts from base_.
bool InputFile::read_at(uint64 offset, uint8 *into, size_t n) {
  offset += base_;
  while (n > 0) {
    OVERLAPPED at = {};
    // The position goes in two 32-bit halves: offset 0x100000010 gives Offset 0x10 and OffsetHigh
    // 1.
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    // A read of 2.5 GiB takes at least three rounds, of 1, 1 and 0.5 GiB; a short read just adds
    // another.
    DWORD want = n < piece ? DWORD(n) : piece, got = 0;
    if (!ReadFile(handle_, into, want, &got, &at) || got == 0) return false;
    into += got;
    offset += got;
    n -= got;
  }
  return true;
}

bool OutputFile::open(const char *path) {
  close();
  failed_ = hole_at_end_ = false;
  fault_ = write_fault::none;
  position_ = 0;
  HANDLE file =
      CreateFileW(system_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  failed_ = file == INVALID_HANDLE_VALUE;
  if (failed_)
    fault_ = write_fault_of_error(GetLastError(), path);
  else
    handle_ = file;
  return !failed_;
}

// Writes at the file pointer, which each WriteFile moves on. A failure sets fault_ but not
// failed_, which is left to the caller.
bool OutputFile::write_bytes(const uint8 *data, size_t n) {
  while (n > 0) {
    DWORD want = n < piece ? DWORD(n) : piece, put = 0;
    if (!WriteFile(handle_, data, want, &put, nullptr)) {
      fault_ = write_fault_of_error(GetLastError(), nullptr);
      return false;
    }
    // A write that takes nothing without an error has met the disk's end.
    if (put == 0) {
      fault_ = write_fault::disk_full;
      return false;
    }
    data += put;
    n -= put;
  }
  return true;
}

// Moves the pointer on without writing; the file grows only with a later write or when its end is
// set.
bool OutputFile::pass_over(uint64 n) {
  LARGE_INTEGER distance;
  distance.QuadPart = LONGLONG(n);
  if (SetFilePointerEx(handle_, distance, nullptr, FILE_CURRENT)) return true;
  fault_ = write_fault_of_error(GetLastError(), nullptr);
  return false;
}

void OutputFile::note_failure() {
  failed_ = true;
  fault_ = write_fault_of_error(GetLastError(), nullptr);
}

// True only when nothing has failed since open; a second call finds no handle and returns false.
bool OutputFile::close() {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  // A hole at the end is no part of the file until its end is set there.
  if (!failed_ && hole_at_end_ && !SetEndOfFile(handle_)) note_failure();
  // The handle is closed even after a failure, but an earlier fault is kept rather than replaced
  // by this one.
  if (!CloseHandle(handle_) && !failed_) note_failure();
  handle_ = INVALID_HANDLE_VALUE;
  return !failed_;
}

// The count is the system's own at once: nothing to settle.
bool free_space_for(const char *path, uint64 *free_bytes, bool) {
  std::string folder = folder_of(path);
  if (folder.empty()) folder = ".";
  ULARGE_INTEGER available;
  // The first figure is what this user may still take, quotas counted, not all that is free on the
  // disk. On failure *free_bytes is left as it was.
  if (!GetDiskFreeSpaceExW(system_path(folder.c_str()).c_str(), &available, nullptr, nullptr))
    return false;
  *free_bytes = available.QuadPart;
  return true;
}
