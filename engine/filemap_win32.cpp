// The mapped file on Windows: CreateFileA, GetFileSize, CreateFileMappingA and MapViewOfFile.
#include "engine/filemap.h"

#include <windows.h>

bool filemap::open(const char *filename, unsigned mode) {
  if (mode != mode_read) return false;
  file_ = CreateFileA(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file_, &high);
  // A file of 4 GiB or more is refused rather than mapped with its size cut
  // to 32 bits; an empty one cannot be mapped at all.
  if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || low == 0) {
    close();
    return false;
  }
  size_ = low;
  HANDLE mapping = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, size_, nullptr);
  if (!mapping) {
    close();
    return false;
  }
  mapping_ = mapping;
  data_ = static_cast<std::uint8_t *>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, size_));
  if (!data_) {
    close();
    return false;
  }
  return true;
}

void filemap::close() {
  if (data_) {
    UnmapViewOfFile(data_);
    data_ = nullptr;
  }
  if (mapping_ != INVALID_HANDLE_VALUE) {
    CloseHandle(mapping_);
    mapping_ = INVALID_HANDLE_VALUE;
  }
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
}
