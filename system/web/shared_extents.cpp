// Shared extents on the page: an output that starts as a clone of its input
// is made, when it is closed, of slices of the input's File and of the bytes
// written over them, through the functions of `Module.kvtHost`:
//   cloneOpen(path, input)         -> handle, or -1 when that output cannot be a clone
//   cloneWrite(handle, offset, bytes) -> true when taken (bytes is a view into the heap)
//   cloneSize(handle, size)        -> true
//   cloneClose(handle)             -> true when the output was made
// The browser then reads the unchanged bytes from the user's file only when
// it saves the result: an apply reads the input for its checksum, and writes
// only what the patch changes. Ranges between two files are never shared.
#include "system/shared_extents.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, kvt_clone_open, (const char *path, int input), {
  return Module.kvtHost.cloneOpen(UTF8ToString(path), input);
});
EM_JS(int, kvt_clone_write, (int handle, double offset, const uint8 *data, size_t n), {
  return Module.kvtHost.cloneWrite(handle, offset, HEAPU8.subarray(data, data + n)) ? 1 : 0;
});
EM_JS(int, kvt_clone_size, (int handle, double size), {
  return Module.kvtHost.cloneSize(handle, size) ? 1 : 0;
});
EM_JS(int, kvt_clone_close, (int handle), {
  return Module.kvtHost.cloneClose(handle) ? 1 : 0;
});
// clang-format on

Sharing share_extents(NativeFile, NativeFile, uint64, uint64, bool) {
  return Sharing::none;
}

// The whole input is taken as it is, with or without copy_too: nothing is
// copied either way.
Sharing CloneOutput::open(const char *path, NativeFile input, bool) {
  close();
  failed_ = false;
  fault_ = write_fault::none;
  const int handle = kvt_clone_open(path, int(input));
  if (handle < 0) return Sharing::none;
  handle_ = handle;
  return Sharing::cloned;
}

bool CloneOutput::takes_direct_outputs() {
  return true;
}

void CloneOutput::note_failure() {
  failed_ = true;
  // The browser does not say why it refuses an output.
  fault_ = write_fault::other;
}

bool CloneOutput::write_at(uint64 offset, const uint8 *data, size_t n) {
  if (failed_ || handle_ < 0) return false;
  if (n > 0 && !kvt_clone_write(int(handle_), double(offset), data, n)) note_failure();
  return !failed_;
}

bool CloneOutput::set_size(uint64 size) {
  if (failed_ || handle_ < 0) return false;
  if (!kvt_clone_size(int(handle_), double(size))) note_failure();
  return !failed_;
}

void CloneOutput::start_writeback(uint64, uint64) const {}

bool CloneOutput::close() {
  if (handle_ < 0) return false;
  if (!kvt_clone_close(int(handle_))) note_failure();
  handle_ = -1;
  return !failed_;
}
