// The file dialogs' filter translation on any filter text, checked against
// a plain reading of its rules: each entry of exactly one description D and
// one pattern list P becomes "D (P)", NUL, P with ";" for ",", NUL; a final
// NUL closes the list.
#include "toolkit/filter.h"

#include <algorithm>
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

std::string expected_list(const std::string &filter) {
  std::string list;
  for (const std::string &entry : pieces(filter, '|')) {
    std::vector<std::string> parts = pieces(entry, ';');
    if (parts.size() != 2) continue;
    std::string patterns = parts[1];
    std::replace(patterns.begin(), patterns.end(), ',', ';');
    list += parts[0] + " (" + parts[1] + ")" + '\0' + patterns + '\0';
  }
  return list + '\0';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A filter is a text: it ends at its first NUL.
  std::string filter = std::string(reinterpret_cast<const char *>(data), size).c_str();
  orva::string result;
  libtavo::native_filter(result, filter.c_str());
  std::string expected = expected_list(filter);
  if (result.capacity + 1 < expected.size()) abort();
  if (memcmp(result.data, expected.data(), expected.size()) != 0) abort();
  return 0;
}
