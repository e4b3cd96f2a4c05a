// Shared extents on the page: the browser's files share nothing, so every
// output is written whole.
#include "system/shared_extents.h"

Sharing share_extents(NativeFile, NativeFile, uint64, uint64, bool) {
  return Sharing::none;
}

Sharing CloneOutput::open(const char *, NativeFile, bool) {
  close();
  failed_ = false;
  fault_ = write_fault::none;
  return Sharing::none;
}

void CloneOutput::note_failure() {
  failed_ = true;
}

bool CloneOutput::write_at(uint64, const uint8 *, size_t) {
  return false;
}

bool CloneOutput::set_size(uint64) {
  return false;
}

void CloneOutput::start_writeback(uint64, uint64) const {}

bool CloneOutput::close() {
  handle_ = -1;
  return false;
}
