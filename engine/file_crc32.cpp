// A file's CRC-32 from pieces folded on several threads and joined in order.
#include "engine/file_crc32.h"

#include "engine/crc32_fold.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

FileCrc32::FileCrc32(InputFile &file, uint64 split, uint64 piece_size)
    : file_(file),
      read_size_(size_t(std::min<uint64>(largest_read, std::max<uint64>(1, piece_size)))) {
  piece_size = std::max<uint64>(1, piece_size);
  const uint64 size = file.size();
  split = std::min(split, size);
  for (uint64 at = 0; at < size;) {
    if (at == split) split_piece_ = offsets_.size();
    uint64 end = std::min(at + piece_size, at < split ? split : size);
    offsets_.push_back(at);
    lengths_.push_back(end - at);
    at = end;
  }
  if (split == size) split_piece_ = offsets_.size();
  registers_.assign(offsets_.size(), 0);
}

FileCrc32::~FileCrc32() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  for (std::thread &thread : threads_) thread.join();
}

bool FileCrc32::start(unsigned threads) {
  size_t wanted = std::min<size_t>(threads, offsets_.size());
  // One buffer for each thread and one for the caller's share in finish(),
  // each on a page boundary: the system copies into such a buffer several
  // times faster than into one a few bytes off.
  const size_t page = 4096, stride = (read_size_ + page - 1) / page * page;
  memory_.reset(new (std::nothrow) uint8[(wanted + 1) * stride + page]);
  if (!memory_) return false;
  first_buffer_ = memory_.get() + (page - reinterpret_cast<std::uintptr_t>(memory_.get()) % page);
  try {
    for (size_t i = 0; i < wanted; ++i) {
      uint8 *buffer = first_buffer_ + (i + 1) * stride;
      threads_.emplace_back([this, buffer] { take_pieces(buffer, nullptr); });
    }
  } catch (const std::system_error &) {
    // The threads that started, and the caller, read the rest.
  }
  return true;
}

bool FileCrc32::fold_piece(size_t index, uint8 *buffer) {
  uint32 reg = 0;
  for (uint64 at = offsets_[index], end = at + lengths_[index]; at < end;) {
    size_t n = size_t(std::min<uint64>(read_size_, end - at));
    if (!file_.read_at(at, buffer, n)) return false;
    reg = crc32_fold(reg, buffer, n);
    at += n;
  }
  registers_[index] = reg;
  return true;
}

void FileCrc32::take_pieces(uint8 *buffer, const ProgressFunction *progress) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_ && !failed_ && next_ < offsets_.size()) {
    size_t index = next_++;
    lock.unlock();
    bool ok = fold_piece(index, buffer);
    lock.lock();
    if (ok)
      bytes_done_ += lengths_[index];
    else
      failed_ = true;
    changed_.notify_all();
    if (progress && *progress) {
      uint64 done = bytes_done_;
      lock.unlock();
      (*progress)(done, file_.size());
      lock.lock();
    }
  }
}

bool FileCrc32::finish(const ProgressFunction &progress) {
  if (!memory_ && !start(0)) return false;
  // The caller takes pieces too, then waits for those the threads hold.
  take_pieces(first_buffer_, &progress);
  std::unique_lock<std::mutex> lock(mutex_);
  uint64 told = 0;
  while (!failed_ && bytes_done_ < file_.size()) {
    if (progress && told != bytes_done_) {
      told = bytes_done_;
      lock.unlock();
      progress(told, file_.size());
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
  return !failed_;
}

uint32 FileCrc32::crc_of(size_t first, size_t last) const {
  uint32 reg = 0;
  uint64 length = 0;
  for (size_t i = first; i < last; ++i) {
    reg = crc32_shift(reg, lengths_[i]) ^ registers_[i];
    length += lengths_[i];
  }
  return ~(crc32_shift(0xFFFFFFFFu, length) ^ reg);
}
