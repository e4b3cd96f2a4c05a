// An output that starts as a clone of its input: on a file system that shares
// extents between files, a copy of any size costs no writing and no space,
// and an apply then writes only the blocks that change; on the page, the
// output is made of the input's own slices and the changed bytes. One source
// per system.
#pragma once

#include "system/file_system.h"
#include "system/integers.h"

#include <cstddef>
#include <cstdint>

// How a range of the input came to be in the output.
enum class Sharing {
  none,   // neither shared nor copied: the caller writes the bytes itself
  cloned, // the file system shares the input's extents: nothing was written
  copied, // the system copied the range inside itself, sharing extents where
          // the file system could but without saying where
};

// A file by the system's own handle: natively a descriptor, under Windows a
// HANDLE; what InputFile and OutputFile hold inside.
using NativeFile = intptr_t;

// Makes the `length` bytes of `out` from `offset` those of `in` at the same
// offset without passing them through the program, growing `out` when it is
// shorter. Only between two regular files on one file system (otherwise
// none, and `out` is untouched). Under Linux a clone of the range first, then
// the system's copy; under Windows a duplicate of the extents (ReFS); none on
// the page. On none after a copy that stopped halfway (a full disk), the
// range holds part of the input's bytes: the caller writes it anew. Without
// `copy_too` only a clone is tried: none where the file system shares nothing.
Sharing share_extents(NativeFile out, NativeFile in, uint64 offset, uint64 length,
                      bool copy_too = true);

// The output of an apply that starts as a clone of its whole input and is
// then written only where it differs: the changed blocks, a longer output's
// tail, a shorter one's cut. Flushing and moving it into place are the
// file system's (flush_to_disk, move_over), as for any output.
class CloneOutput {
public:
  CloneOutput() = default;
  ~CloneOutput() { close(); }
  CloneOutput(const CloneOutput &) = delete;
  CloneOutput &operator=(const CloneOutput &) = delete;

  // Opens the file at `path` (the temporary output, made already) and makes
  // its content the whole of `input`. On none it is closed again and left
  // empty, for the caller to write as it writes any output; last_fault()
  // then says why it could not be opened or emptied, none when the system
  // only refused to share or copy. Without `copy_too` it is none unless the
  // extents are shared.
  Sharing open(const char *path, NativeFile input, bool copy_too = true);
  // True where an output that is written in place, not staged (a device),
  // can start as a clone all the same: on the page, whose output device is
  // the page's own result. Natively a device shares nothing.
  static bool takes_direct_outputs();
  // Writes n bytes at offset, over the input's; false, and failed() from then
  // on, when they cannot all be written.
  bool write_at(uint64 offset, const uint8 *data, size_t n);
  // Cuts the output to `size` bytes or lengthens it with zeros.
  bool set_size(uint64 size);
  // Starts writing the `n` bytes written from `offset` to the disk, without
  // waiting for them, so that the flush at the end finds them on their way:
  // the file system's work for each changed block (a new place for it, as
  // its old one stays the input's) is then done beside the apply's. Nothing
  // where the system has no such call; a fault shows in the flush. Callable
  // on another thread than the writes.
  void start_writeback(uint64 offset, uint64 n) const;
  // True when every write held and the file closed cleanly.
  bool close();
  bool failed() const { return failed_; }
  write_fault last_fault() const { return fault_; }

private:
  // Marks the output failed, with the cause of the system call that just failed.
  void note_failure();

  NativeFile handle_ = -1;
  bool failed_ = false;
  write_fault fault_ = write_fault::none;
};
