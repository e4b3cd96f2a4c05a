// The page's entry points into the engine: the create and apply flows,
// `kvt check` and the page that carries a patch, the same code as the kvt
// tool's, reporting to the page's worker
// through the functions of `Module.kvtHost` (begin, log, progress, finish).
// The files are named as the user's files are named; the worker resolves the
// names (see system/web/file_io.cpp).
#include "engine/crc32_fold.h"
#include "engine/patch_engine.h"
#include "engine/stream_apply.h"
#include "flows/carried_page.h"
#include "flows/exit_status.h"
#include "flows/flows.h"

#include <cstring>
#include <emscripten.h>
#include <new>

// clang-format off
EM_JS(void, kvt_sink_begin, (const char *title), {
  Module.kvtHost.begin(UTF8ToString(title));
});
EM_JS(void, kvt_sink_log, (const char *text), {
  Module.kvtHost.log(UTF8ToString(text));
});
EM_JS(void, kvt_sink_progress, (double done, double total), {
  Module.kvtHost.progress(done, total);
});
EM_JS(void, kvt_sink_finish, (), {
  Module.kvtHost.finish();
});
EM_JS(int, kvt_page_write, (const uint8 *bytes, size_t n), {
  return Module.kvtHost.outputWrite(0, HEAPU8.subarray(bytes, bytes + n)) ? 1 : 0;
});
// The next chunk the scan workers made, its bytes put at `into` (room for
// `room`): their size, or 0 when its files could not be read.
EM_ASYNC_JS(size_t, kvt_next_scan, (uint8 *into, size_t room), {
  const bytes = await Module.kvtHost.nextScan();
  if (!bytes || bytes.length > room) return 0;
  HEAPU8.set(bytes, into);
  return bytes.length;
});
// The next chunk of the file to patch as the reader workers read it, its
// bytes put at `into` (room for `room`) and its checksum register after
// them, as a double (-1 when the chunk comes without one: it was read here
// instead): their size, or 0 when the file could not give them. The
// register goes into the chunk's memory, not into a variable of the caller:
// the caller's frame is left and entered again around the wait.
EM_ASYNC_JS(size_t, kvt_next_input, (uint8 *into, size_t room), {
  const chunk = await Module.kvtHost.nextInput();
  if (!chunk || !chunk.bytes || chunk.bytes.length > room) return 0;
  HEAPU8.set(chunk.bytes, into);
  HEAPF64[(into + room) >> 3] = chunk.reg === null ? -1 : chunk.reg;
  return chunk.bytes.length;
});
// The next chunk of the file to patch, kept by the worker: its size and its
// register put at `into` as two doubles (for an apply into a clone, which
// copies only some of its bytes, with kvt_read_kept): 1, or 0 when the file
// could not give them.
EM_ASYNC_JS(int, kvt_next_input_kept, (double *into), {
  const chunk = await Module.kvtHost.nextInputKept();
  if (!chunk) return 0;
  HEAPF64[into >> 3] = chunk.size;
  HEAPF64[(into >> 3) + 1] = chunk.reg;
  return 1;
});
EM_JS(int, kvt_read_kept, (double offset, uint8 *into, size_t n), {
  const bytes = Module.kvtHost.readKept(offset, n);
  if (!bytes) return 0;
  HEAPU8.set(bytes, into);
  return 1;
});
// clang-format on

namespace {

// The create's chunks as the page's scan workers read, checksum and scan
// them, each handed over as bytes: the engine joins them in order, here.
// The create waits for each chunk in a call that unwinds and resumes the
// calls from kvt_web_create on, which must be the engine's own calls: none
// may pass through a handler of C++ exceptions, so this source has no
// destructor to run there (its caller releases its memory) and the
// engine's create and next() are noexcept.
class ScanWorkers final : public ChunkSource {
public:
  explicit ScanWorkers(size_t chunk_length)
      : room_(scanned_chunk_room(chunk_length)), bytes_(new (std::nothrow) uint8[room_]) {}
  bool ready() const { return bytes_ != nullptr; }
  void release() {
    delete[] bytes_;
    bytes_ = nullptr;
  }
  const ChunkScan &next() noexcept override {
    size_t size = kvt_next_scan(bytes_, room_);
    scan_.read = size > 0 && scan_from_bytes(bytes_, size, scan_);
    return scan_;
  }

private:
  size_t room_;
  uint8 *bytes_;
  ChunkScan scan_;
};

// The file to patch as the page's reader workers read and checksum it, in
// chunks of one length, each handed over with its register: the apply
// waits for each chunk as the create waits for its scans (above), so this
// source too has no destructor to run there.
class ReaderWorkers final : public InputChunkSource {
public:
  // A chunk's bytes and then its register, on a boundary of 8 bytes (or
  // there its size and register alone).
  explicit ReaderWorkers(size_t chunk_length)
      : length_((chunk_length + 7) / 8 * 8),
        bytes_(new (std::nothrow) uint8[length_ + 2 * sizeof(double)]) {}
  bool ready() const { return bytes_ != nullptr; }
  void release() {
    delete[] bytes_;
    bytes_ = nullptr;
  }
  size_t chunk_length() const override { return length_; }
  bool next(uint8 *&data, size_t &size, uint32 &reg) noexcept override {
    size = kvt_next_input(bytes_, length_);
    if (size == 0) return false;
    double worker_reg;
    std::memcpy(&worker_reg, bytes_ + length_, sizeof worker_reg);
    data = bytes_;
    reg = worker_reg < 0 ? crc32_fold(0, data, size) : uint32(worker_reg);
    return true;
  }
  bool next_kept(size_t &size, uint32 &reg) noexcept override {
    double *told = reinterpret_cast<double *>(bytes_ + length_);
    if (!kvt_next_input_kept(told)) return false;
    size = size_t(told[0]);
    reg = uint32(told[1]);
    return true;
  }
  bool read_kept(size_t offset, uint8 *into, size_t n) noexcept override {
    return kvt_read_kept(double(offset), into, n) != 0;
  }

private:
  size_t length_;
  uint8 *bytes_;
};

// The page's status window. The engine runs in a worker, so the page keeps
// answering while it works: the warning that the window will not respond is
// left out, as kvt leaves it out.
class PageSink final : public FlowSink {
public:
  void begin(const char *title) override { kvt_sink_begin(title); }
  void log_line(const char *text) override { kvt_sink_log(text); }
  void finish() override { kvt_sink_finish(); }
  bool has_window() const override { return false; }
  void progress(uint64 done, uint64 total) override {
    kvt_sink_progress(double(done), double(total));
  }
};

// The carried page goes to the worker's output as the flows' outputs do.
class PageToWorker final : public PageOutput {
public:
  bool write(const uint8 *bytes, size_t n) override { return kvt_page_write(bytes, n) != 0; }
};

} // namespace

// The codes are kvt's exit statuses: 0 written and verified, 1 nothing
// written, 3 written although a checksum disagreed.
extern "C" {

// With a chunk length, the two files are read, checksummed and scanned by the
// page's scan workers in chunks of that length; with 0 here, on this thread.
EMSCRIPTEN_KEEPALIVE int kvt_web_create(const char *patch, const char *original,
                                        const char *modified, double chunk_length) {
  PageSink sink;
  ScanWorkers workers(size_t(chunk_length > 0 ? chunk_length : 0));
  const bool scanned_elsewhere = chunk_length > 0 && workers.ready();
  if (scanned_elsewhere) use_chunk_source(&workers);
  const int code = exit_status(create_patch(sink, patch, original, modified));
  use_chunk_source(nullptr);
  workers.release();
  return code;
}

// A scan worker's part: the chunk at `start` of both files, whose bytes lie
// at `a` and `b`, scanned into `out` (scanned_chunk_room of the longer
// length); the bytes written.
EMSCRIPTEN_KEEPALIVE size_t kvt_web_scan(double start, const uint8 *a, size_t a_length,
                                         const uint8 *b, size_t b_length, uint8 *out) {
  return scan_chunk_to_bytes(uint64(start), a, a_length, b, b_length, out);
}

EMSCRIPTEN_KEEPALIVE size_t kvt_web_scan_room(size_t length) {
  return scanned_chunk_room(length);
}

// With a chunk length, the file to patch is read and checksummed by the
// page's reader workers in chunks of that length; with 0 here, on this thread.
EMSCRIPTEN_KEEPALIVE int kvt_web_apply(const char *patch, const char *source, const char *target,
                                       int bypass, double chunk_length) {
  PageSink sink;
  ReaderWorkers workers(size_t(chunk_length > 0 ? chunk_length : 0));
  if (chunk_length > 0 && workers.ready()) use_input_source(&workers);
  const int code = exit_status(apply_patch(sink, patch, source, target, bypass != 0));
  use_input_source(nullptr);
  workers.release();
  return code;
}

// A reader worker's part: the checksum register from 0 of `n` bytes at `data`.
EMSCRIPTEN_KEEPALIVE uint32 kvt_web_crc32_reg(const uint8 *data, size_t n) {
  return crc32_fold(0, data, n);
}

// kvt check shows in the status as the other operations do; the worker also
// gathers its lines for the box that shows the verdict. 0 when the patch
// applies to the file.
EMSCRIPTEN_KEEPALIVE int kvt_web_check(const char *patch, const char *file) {
  PageSink sink;
  return check_patch(sink, patch, file) == FlowOutcome::success ? 0 : 1;
}

// What the set that a page carries changes, a line for each entry, for the
// page to list before it asks for the folder. 0 when the set reads whole.
EMSCRIPTEN_KEEPALIVE int kvt_web_list(const char *set) {
  PageSink sink;
  return log_set_changes(sink, set) ? 0 : 1;
}

// The page that carries a patch, for the create tab's "Save as a page that
// applies itself": the template and the patch lie in the engine's memory,
// where the worker put them, and the page goes to the worker's output. 0
// when the page was written whole.
EMSCRIPTEN_KEEPALIVE int kvt_web_page(const char *page_template, size_t template_size,
                                      const uint8 *patch, size_t patch_size, const char *name,
                                      double size_a, double size_b) {
  PageToWorker page;
  return write_carried_page(page_template, template_size, patch, patch_size, name, uint64(size_a),
                            uint64(size_b), page)
             ? 0
             : 1;
}
}
