// The mapped file on Windows: CreateFileW, GetFileSize, CreateFileMappingW and MapViewOfFile.
#include "system/filemap.h"
#include "system/system_fault.h"
#include "system/win32/wide_path.h"

#include <windows.h>

namespace {
// What an empty file maps to: Windows maps no view of 0 bytes, so the file is
// only held open (its sharing rules apply) and this block of no bytes stands
// for its content.
std::uint8_t empty_file[1];

} // namespace

bool filemap::open(const char *filename, unsigned mode) {
  close();
  size_ = 0;
  fault_ = fault::other;
  if (mode != mode_read) return false;
  file_ = CreateFileW(system_path(filename).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    fault_ = fault_of_error(GetLastError(), filename);
    return false;
  }
  if (GetFileType(file_) != FILE_TYPE_DISK) {
    close();
    fault_ = fault::not_regular;
    return false;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file_, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    fault_ = fault_of_error(GetLastError(), filename);
    close();
    return false;
  }
  // A file of 4 GiB or more is refused rather than mapped with its size cut to 32 bits.
  if (high != 0) {
    close();
    fault_ = fault::too_large;
    return false;
  }
  if (low == 0) {
    data_ = empty_file;
    fault_ = fault::none;
    return true;
  }
  HANDLE mapping = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, low, nullptr);
  if (!mapping) {
    fault_ = fault_of_error(GetLastError(), filename);
    close();
    return false;
  }
  mapping_ = mapping;
  data_ = static_cast<std::uint8_t *>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, low));
  if (!data_) {
    // Once the mapping is made, its view fails for want of room: a 32-bit
    // process is told "not enough memory", or, for a view near 4 GiB, that
    // the length is out of its range.
    DWORD error = GetLastError();
    fault_ = sizeof(void *) == 4 && error == ERROR_INVALID_PARAMETER
                 ? fault::address_space
                 : fault_of_error(error, filename);
    close();
    return false;
  }
  size_ = low;
  fault_ = fault::none;
  return true;
}

void filemap::close() {
  if (data_ && data_ != empty_file) UnmapViewOfFile(data_);
  data_ = nullptr;
  if (mapping_ != INVALID_HANDLE_VALUE) {
    CloseHandle(mapping_);
    mapping_ = INVALID_HANDLE_VALUE;
  }
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
}

filemap::fault fault_of_error(unsigned long error, const char *filename) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME:
  case ERROR_BAD_NETPATH: return filemap::fault::missing;
  case ERROR_ACCESS_DENIED: {
    DWORD attributes =
        filename ? GetFileAttributesW(system_path(filename).c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return filemap::fault::folder;
    return filemap::fault::denied;
  }
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_USER_MAPPED_FILE: return filemap::fault::in_use;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
  case ERROR_COMMITMENT_LIMIT: return filemap::fault::address_space;
  default: return filemap::fault::other;
  }
}
