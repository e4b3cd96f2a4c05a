// The CRC-32 of a whole file taken on a few threads at once, each reading
// pieces of it at their offsets: the check of an input that is not otherwise
// read whole, as in an apply into a clone of it.
#pragma once

#include "engine/patch_engine.h"
#include "system/file_io.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FileCrc32 {
public:
  // Each thread reads its piece in reads of at most this many bytes, folded
  // while they are still in the core's cache.
  static constexpr size_t largest_read = 256 * 1024;

  // The file is shared out in pieces of `piece_size` bytes, a piece to the
  // first thread free, so that a thread held back by the machine's load
  // delays no other. `split`, at most the file's size, also ends a piece,
  // so that the checksum of the bytes after it is at hand too.
  FileCrc32(InputFile &file, uint64 split, uint64 piece_size);
  ~FileCrc32();
  FileCrc32(const FileCrc32 &) = delete;
  FileCrc32 &operator=(const FileCrc32 &) = delete;

  // Starts up to `threads` threads on the file; with none (none can be
  // had, or none asked for) finish() reads it all. False when the memory for
  // the reads cannot be had.
  bool start(unsigned threads);
  // Waits for every piece, telling progress how many of the file's bytes
  // are done, and reads the pieces no thread took. False when a read failed
  // (the file ends before the size it had when opened).
  bool finish(const ProgressFunction &progress);

  // Once finish() held: the CRC-32 of the whole file, and of its bytes from
  // `split` to the end.
  uint32 crc() const { return crc_of(0, lengths_.size()); }
  uint32 crc_after_split() const { return crc_of(split_piece_, lengths_.size()); }

private:
  // Folds the pieces no one took yet, through `buffer`, until none are left
  // or a read fails; told after each, when given, how far the file is.
  void take_pieces(uint8 *buffer, const ProgressFunction *progress);
  // Reads and folds piece `index`; false when a read failed.
  bool fold_piece(size_t index, uint8 *buffer);
  // Joins the registers of pieces [first, last) into one CRC-32.
  uint32 crc_of(size_t first, size_t last) const;

  InputFile &file_;
  const size_t read_size_;
  std::vector<uint64> offsets_; // where each piece starts
  std::vector<uint64> lengths_;
  std::vector<uint32> registers_; // each piece's register, from 0
  size_t split_piece_ = 0;        // the first piece at or past the split
  std::unique_ptr<uint8[]> memory_;
  uint8 *first_buffer_ = nullptr; // the caller's, the threads' after it
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0; // the first piece no thread took
  uint64 bytes_done_ = 0;
  bool failed_ = false, stopping_ = false;
};
