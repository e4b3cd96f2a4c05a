// The input stream on Windows: CreateFileA, GetFileSizeEx and ReadFile.
#include "cli/input_stream.h"

#include <windows.h>

namespace {
filemap::fault fault_of(DWORD error, const char *path) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME:
  case ERROR_BAD_NETPATH: return filemap::fault::missing;
  // Opening a folder without backup semantics also fails as access denied, so the attributes tell
  // a folder from a file the user may not read.
  case ERROR_ACCESS_DENIED: {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return filemap::fault::folder;
    return filemap::fault::denied;
  }
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION: return filemap::fault::in_use;
  default: return filemap::fault::other;
  }
}
} // namespace

bool InputStream::open(const char *path) {
  close();
  size_ = 0;
  // Sharing only reads makes this fail, as in_use, while another program has the file open for
  // writing.
  handle_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    fault_ = fault_of(GetLastError(), path);
    return false;
  }
  LARGE_INTEGER size;
  // Pipes and consoles open like files but have no fixed size to report.
  if (GetFileType(handle_) != FILE_TYPE_DISK) {
    fault_ = filemap::fault::not_regular;
  } else if (!GetFileSizeEx(handle_, &size)) {
    fault_ = fault_of(GetLastError(), path);
  } else {
    size_ = static_cast<uint64>(size.QuadPart);
    fault_ = filemap::fault::none;
    return true;
  }
  close();
  return false;
}

void InputStream::close() {
  // Resetting the handle lets open() and the destructor call this repeatedly without closing
  // twice.
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

// A request above 1 GiB comes back short, so a short count does not mean the end.
std::int64_t InputStream::read(uint8 *into, size_t n) {
  // One call reads less than 4 GiB.
  DWORD wanted = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), got = 0;
  // At the end of the file ReadFile succeeds with got at 0.
  if (!ReadFile(handle_, into, wanted, &got, nullptr)) return -1;
  return got;
}
