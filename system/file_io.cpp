// The chunk reader: a ring of buffers that a thread of its own fills in order.
#include "system/file_io.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

bool InputFile::open_part(const char *path, uint64 offset, uint64 size) {
  if (!open(path)) return false;
  if (offset > size_ || size > size_ - offset) {
    close();
    fault_ = filemap::fault::other;
    return false;
  }
  base_ = offset;
  size_ = size;
  part_ = true;
  return true;
}

struct ChunkReader::Ring {
  static constexpr size_t slots = 4;

  InputFile &file;
  const size_t chunk_size;
  std::unique_ptr<uint8[]> memory;
  size_t sizes[slots] = {};
  uint64 chunks = 0;            // chunks in the file
  uint64 filled = 0, taken = 0; // chunks read, and chunks handed to the caller
  bool failed = false, stopping = false, threaded = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;

  Ring(InputFile &f, size_t size)
      : file(f), chunk_size(size), chunks((f.size() + size - 1) / size) {}

  // The slots start on a page boundary: the system copies into such a
  // buffer several times faster than into one a few bytes off.
  static constexpr size_t page = 4096;
  uint8 *slot(uint64 chunk) {
    uint8 *start = memory.get() + (page - reinterpret_cast<std::uintptr_t>(memory.get()) % page);
    return start + (chunk % slots) * chunk_size;
  }

  // Reads chunk `filled` into its slot; false on a read error.
  bool fill_one() {
    uint64 offset = filled * chunk_size;
    size_t size = size_t(std::min<uint64>(chunk_size, file.size() - offset));
    bool ok = file.read_at(offset, slot(filled), size);
    sizes[filled % slots] = size;
    return ok;
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (filled < chunks && !failed) {
      // The caller holds chunk taken - 1 until it asks for the next one.
      changed.wait(lock, [this] { return stopping || filled - taken + 1 < slots; });
      if (stopping) return;
      lock.unlock();
      bool ok = fill_one();
      lock.lock();
      if (!ok)
        failed = true;
      else
        ++filled;
      changed.notify_all();
    }
  }
};

ChunkReader::ChunkReader(InputFile &file, size_t chunk_size) : ring_(new Ring(file, chunk_size)) {}

ChunkReader::~ChunkReader() {
  if (ring_->thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(ring_->mutex);
      ring_->stopping = true;
    }
    ring_->changed.notify_all();
    ring_->thread.join();
  }
}

bool ChunkReader::start() {
  Ring &ring = *ring_;
  ring.memory.reset(new (std::nothrow) uint8[Ring::slots * ring.chunk_size + Ring::page]);
  if (!ring.memory) return false;
  try {
    ring.thread = std::thread([&ring] { ring.run(); });
    ring.threaded = true;
  } catch (const std::system_error &) {
    ring.threaded = false;
  }
  return true;
}

bool ChunkReader::next(uint8 *&data, size_t &size) {
  Ring &ring = *ring_;
  if (!ring.threaded) {
    if (ring.failed || ring.taken == ring.chunks) return false;
    if (!ring.fill_one()) {
      ring.failed = true;
      return false;
    }
    ++ring.filled;
  } else {
    std::unique_lock<std::mutex> lock(ring.mutex);
    ring.changed.wait(lock, [&ring] {
      return ring.filled > ring.taken || ring.failed || ring.taken == ring.chunks;
    });
    if (ring.filled == ring.taken) return false;
  }
  data = ring.slot(ring.taken);
  size = ring.sizes[ring.taken % Ring::slots];
  {
    std::lock_guard<std::mutex> lock(ring.mutex);
    ++ring.taken;
  }
  ring.changed.notify_all();
  return true;
}

bool ChunkReader::failed() const {
  std::lock_guard<std::mutex> lock(ring_->mutex);
  return ring_->failed;
}

namespace {
// Pieces smaller than a page are always written.
const size_t smallest_hole = 4096;

bool all_zero(const uint8 *data, size_t n) {
  return n > 0 && data[0] == 0 && std::memcmp(data, data + 1, n - 1) == 0;
}
} // namespace

bool OutputFile::write(const uint8 *data, size_t n) {
  if (failed_) return false;
  if (n >= smallest_hole && all_zero(data, n)) {
    failed_ = !pass_over(n);
    hole_at_end_ = !failed_;
  } else {
    failed_ = !write_bytes(data, n);
    hole_at_end_ = false;
  }
  if (!failed_) position_ += n;
  return !failed_;
}
