// Input and output files in the browser. The page's worker keeps the files
// the user chose (File objects) and the output being written; the engine
// reaches them through the functions of `Module.kvtHost`:
//   inputOpen(path)            -> handle, or -1 when no file has that name
//   inputSize(handle)          -> size in bytes
//   inputRead(handle, offset, n) -> Uint8Array of n bytes, or null
//   inputClose(handle)
//   outputOpen(path)           -> handle, or -1 when the output cannot be written
//   outputWrite(handle, bytes) -> true when taken (bytes is a view into the heap)
//   outputZeros(handle, n)     -> true when n zero bytes were appended
//   outputClose(handle)        -> true when every byte was taken
// An input is read in slices, so a file larger than the memory of the page is
// read all the same. A whole-file mapping is a copy in memory, read the same way.
// Several outputs may be open at once: a set's patches are made beside the set.
#include "system/file_io.h"
#include "system/filemap.h"

#include <cstdlib>
#include <emscripten.h>

// clang-format off
EM_JS(int, kvt_input_open, (const char *path), {
  return Module.kvtHost.inputOpen(UTF8ToString(path));
});
EM_JS(double, kvt_input_size, (int handle), {
  return Module.kvtHost.inputSize(handle);
});
EM_JS(int, kvt_input_read, (int handle, double offset, uint8 *into, size_t n), {
  const bytes = Module.kvtHost.inputRead(handle, offset, n);
  if (!bytes || bytes.length !== n) return 0;
  HEAPU8.set(bytes, into);
  return 1;
});
EM_JS(void, kvt_input_close, (int handle), {
  Module.kvtHost.inputClose(handle);
});
EM_JS(int, kvt_output_open, (const char *path), {
  return Module.kvtHost.outputOpen(UTF8ToString(path));
});
EM_JS(int, kvt_output_write, (int handle, const uint8 *data, size_t n), {
  return Module.kvtHost.outputWrite(handle, HEAPU8.subarray(data, data + n)) ? 1 : 0;
});
EM_JS(int, kvt_output_zeros, (int handle, double n), {
  return Module.kvtHost.outputZeros(handle, n) ? 1 : 0;
});
EM_JS(int, kvt_output_close, (int handle), {
  return Module.kvtHost.outputClose(handle) ? 1 : 0;
});
// clang-format on

namespace {
// The handle of an open input lives in the place the native backends keep
// their descriptor: -1 when closed.
constexpr int closed = -1;
} // namespace

bool InputFile::open(const char *path) {
  close();
  size_ = 0;
  base_ = 0;
  part_ = false;
  fd_ = kvt_input_open(path);
  if (fd_ < 0) {
    fd_ = closed;
    fault_ = filemap::fault::missing;
    return false;
  }
  size_ = uint64(kvt_input_size(fd_));
  fault_ = filemap::fault::none;
  return true;
}

void InputFile::close() {
  if (fd_ >= 0) kvt_input_close(fd_);
  fd_ = closed;
}

bool InputFile::read_at(uint64 offset, uint8 *into, size_t n) {
  offset += base_;
  if (fd_ < 0) return false;
  if (n == 0) return true;
  return kvt_input_read(fd_, double(offset), into, n) != 0;
}

bool OutputFile::open(const char *path) {
  close();
  failed_ = hole_at_end_ = false;
  position_ = 0;
  fd_ = kvt_output_open(path);
  if (fd_ < 0) fd_ = closed;
  failed_ = fd_ < 0;
  // The browser does not say why it refuses a download.
  fault_ = failed_ ? write_fault::other : write_fault::none;
  return !failed_;
}

bool OutputFile::write_bytes(const uint8 *data, size_t n) {
  if (fd_ >= 0 && kvt_output_write(fd_, data, n)) return true;
  fault_ = write_fault::other;
  return false;
}

// The page's outputs keep no holes: the zeros are written.
bool OutputFile::pass_over(uint64 n) {
  if (fd_ >= 0 && kvt_output_zeros(fd_, double(n))) return true;
  fault_ = write_fault::other;
  return false;
}

void OutputFile::note_failure() {
  failed_ = true;
  fault_ = write_fault::other;
}

bool OutputFile::close() {
  if (fd_ < 0) return false;
  if (!kvt_output_close(fd_) && !failed_) note_failure();
  fd_ = closed;
  return !failed_;
}

// The browser does not tell how much room its downloads have.
bool free_space_for(const char *, uint64 *, bool) {
  return false;
}

// The whole file, copied into memory a slice at a time.
bool filemap::open(const char *filename, unsigned mode) {
  close();
  size_ = 0;
  if (mode != mode_read) {
    fault_ = fault::other;
    return false;
  }
  InputFile file;
  if (!file.open(filename)) {
    fault_ = file.last_fault();
    return false;
  }
  if (file.size() >= (uint64(1) << 32)) {
    fault_ = fault::too_large;
    return false;
  }
  uint32 size = uint32(file.size());
  // One byte more, so that an empty file has a block too.
  uint8 *data = static_cast<uint8 *>(std::malloc(size_t(size) + 1));
  if (!data) {
    fault_ = fault::address_space;
    return false;
  }
  const uint32 slice = 16u << 20;
  for (uint32 done = 0; done < size; done += slice) {
    uint32 n = size - done < slice ? size - done : slice;
    if (!file.read_at(done, data + done, n)) {
      std::free(data);
      fault_ = fault::other;
      return false;
    }
  }
  data_ = data;
  size_ = size;
  fault_ = fault::none;
  return true;
}

void filemap::close() {
  std::free(data_);
  data_ = nullptr;
}
