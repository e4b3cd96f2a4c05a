// The reader of a folder patch set on any bytes as a set, with the rules of
// every system and with Windows' rules and folded case.
//
// The source hands out exactly the bytes it holds and aborts on a read past
// them. Every entry the reader hands out keeps the rules of a path and has its
// patch bytes within the set; a set read to a well-formed end is written
// again by the writer from its entries and patch bytes, and that set reads
// back to the same entries.
#include "engine/patch_set.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace patch_set;

struct Source : ByteSource {
  const uint8 *bytes;
  size_t n;
  Source(const uint8 *b, size_t size) : bytes(b), n(size) {}
  uint64 size() const override { return n; }
  bool read_at(uint64 offset, uint8 *data, size_t count) override {
    if (offset > n || count > n - offset) abort();
    if (count) std::memcpy(data, bytes + offset, count);
    return true;
  }
};

struct Sink : ByteSink {
  std::vector<uint8> bytes;
  bool write(const uint8 *data, size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
    return true;
  }
  bool write_at(uint64 offset, const uint8 *data, size_t count) override {
    if (offset > bytes.size() || count > bytes.size() - offset) abort();
    std::memcpy(bytes.data() + offset, data, count);
    return true;
  }
};

bool same(const Entry &x, const Entry &y) {
  return x.path == y.path && x.flags == y.flags && x.size_a == y.size_a && x.size_b == y.size_b &&
         x.crc_a == y.crc_a && x.crc_b == y.crc_b && x.patch_size == y.patch_size;
}

// Every entry up to the end or the fault, each checked against what the reader promises.
std::vector<Entry> read_all(const uint8 *data, size_t size, bool windows, SetFault &fault) {
  Source source(data, size);
  Reader reader(source, windows, windows);
  std::vector<Entry> entries;
  Entry entry;
  if (reader.open()) {
    while (reader.next(entry)) {
      if (check_path(entry.path, windows) != NameFault::none) abort();
      if (entry.patch_offset > size || entry.patch_size > size - entry.patch_offset) abort();
      if (entry.carries_patch() != (entry.patch_size > 0)) abort();
      entries.push_back(entry);
    }
  }
  if (reader.entry_count() != entries.size()) abort();
  fault = reader.fault();
  if ((fault == SetFault::bad_name) != (reader.name_fault() != NameFault::none)) abort();
  return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8 *data, size_t size) {
  for (bool windows : {false, true}) {
    SetFault fault;
    std::vector<Entry> entries = read_all(data, size, windows, fault);
    if (fault != SetFault::none) continue;

    Sink sink;
    Writer writer(sink);
    if (!writer.begin()) abort();
    for (const Entry &entry : entries) {
      if (!writer.add(entry) ||
          !writer.patch_bytes(data + entry.patch_offset, size_t(entry.patch_size)))
        abort();
    }
    if (!writer.finish()) abort();
    // Sizes are read modulo 2^64, so a varint longer than it need be is
    // written shorter; otherwise the set comes out byte for byte.
    if (sink.bytes.size() > size) abort();
    SetFault again;
    std::vector<Entry> reread = read_all(sink.bytes.data(), sink.bytes.size(), windows, again);
    if (again != SetFault::none || reread.size() != entries.size()) abort();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!same(entries[i], reread[i])) abort();
      if (std::memcmp(data + entries[i].patch_offset, sink.bytes.data() + reread[i].patch_offset,
                      size_t(entries[i].patch_size)) != 0)
        abort();
    }
  }
  return 0;
}
