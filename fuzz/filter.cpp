// The file dialogs' filter reading on any filter text, checked against a plain reading of its
// rules: each "|"-separated entry of exactly one description D and one pattern list P becomes
// the name "D (P)" with the ","-separated patterns of P; other entries are skipped.
#include "toolkit/filter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> pieces(const std::string &text, char separator) {
  std::vector<std::string> result(1);
  for (char c : text) {
    if (c == separator)
      result.emplace_back();
    else
      result.back() += c;
  }
  return result;
}

struct Entry {
  std::string name;
  std::vector<std::string> patterns;
};

std::vector<Entry> expected_entries(const std::string &filter) {
  std::vector<Entry> entries;
  for (const std::string &entry : pieces(filter, '|')) {
    std::vector<std::string> parts = pieces(entry, ';');
    if (parts.size() != 2) continue;
    entries.push_back({parts[0] + " (" + parts[1] + ")", pieces(parts[1], ',')});
  }
  return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A filter is a text: it ends at its first NUL.
  std::string filter = std::string(reinterpret_cast<const char *>(data), size).c_str();
  orva::vector<libtavo::FileFilter> entries;
  libtavo::file_filters(entries, filter.c_str());
  std::vector<Entry> expected = expected_entries(filter);
  if (entries.size() != expected.size()) abort();
  for (uint32_t i = 0; i < entries.size(); i++) {
    if (expected[i].name != entries[i].name.data) abort();
    if (expected[i].patterns.size() != entries[i].patterns.size()) abort();
    for (uint32_t j = 0; j < entries[i].patterns.size(); j++)
      if (expected[i].patterns[j] != entries[i].patterns[j].data) abort();
  }
  return 0;
}
