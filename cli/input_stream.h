// A file read once from its start to its end, whatever its size: what
// `kvt check` reads the file it judges through.
#pragma once

#include "engine/filemap.h"
#include "engine/patch_engine.h"

#include <cstddef>
#include <cstdint>

class InputStream {
public:
  InputStream() = default;
  ~InputStream() { close(); }
  InputStream(const InputStream &) = delete;
  InputStream &operator=(const InputStream &) = delete;

  // False when the file is missing, unreadable or not a regular file; then
  // last_fault() says why. While it is open under Windows, no one may open it
  // for writing.
  bool open(const char *path);
  void close();
  // The file's size when it was opened.
  uint64 size() const { return size_; }
  filemap::fault last_fault() const { return fault_; }
  // Reads up to n bytes from where the last read ended: the number read, 0 at
  // the end of the file, or -1 when the system fails the read.
  std::int64_t read(uint8 *into, size_t n);

private:
  uint64 size_ = 0;
  filemap::fault fault_ = filemap::fault::none;
#ifdef _WIN32
  void *handle_ = reinterpret_cast<void *>(~std::uintptr_t(0));
#else
  int fd_ = -1;
#endif
};
