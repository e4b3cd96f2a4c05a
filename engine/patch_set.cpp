// The folder patch set's writer, reader and path rules.
#include "engine/patch_set.h"

#include <cstring>

namespace patch_set {

class SeenPaths {};

bool is_set(const uint8 *bytes, size_t n) {
  return n >= sizeof magic && std::memcmp(bytes, magic, sizeof magic) == 0;
}

NameFault check_path(const char *, size_t n, bool) {
  return n == 0 ? NameFault::empty : NameFault::none;
}

Reader::Reader(ByteSource &source, bool windows_rules, bool fold_case)
    : source_(source), windows_rules_(windows_rules), fold_case_(fold_case) {}
Reader::~Reader() = default;
bool Reader::open() {
  return fail(SetFault::not_a_set, std::string());
}
bool Reader::next(Entry &) {
  return false;
}
bool Reader::fail(SetFault fault, const std::string &path) {
  fault_ = fault;
  fault_path_ = path;
  return false;
}

Writer::Writer(ByteSink &sink) : sink_(sink) {}
bool Writer::begin() {
  return false;
}
bool Writer::add(const Entry &) {
  return false;
}
bool Writer::patch_bytes(const uint8 *, size_t) {
  return false;
}
bool Writer::end_patch() {
  return false;
}
bool Writer::finish() {
  return false;
}

} // namespace patch_set
