// split and split_quoted, checked against a plain reading of their rules.
//
// Data layout: one byte of options (bit 0: quoted, bits 1-3: limit), one byte
// giving the separator's length (1 to 4), the separator, then the text.
#include "foundation/split.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> expected_pieces(const std::string &text, const std::string &separator,
                                         uint32_t limit, bool quoted) {
  std::vector<std::string> pieces;
  size_t start = 0, i = 0, honoured = 0;
  while (i + separator.size() <= text.size()) {
    if (quoted && (text[i] == '"' || text[i] == '\'')) {
      size_t partner = text.find(text[i], i + 1);
      if (partner != std::string::npos) {
        i = partner + 1;
        continue;
      }
    }
    if (text.compare(i, separator.size(), separator) == 0) {
      pieces.push_back(text.substr(start, i - start));
      i += separator.size();
      start = i;
      if (++honoured == limit) break;
      continue;
    }
    ++i;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

void check(const orva::lstring &list, const std::vector<std::string> &expected) {
  if (list.size() != expected.size()) abort();
  for (uint32_t i = 0; i < list.size(); ++i)
    if (expected[i] != list[i].data) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  bool quoted = data[0] & 1;
  uint32_t limit = (data[0] >> 1) & 7;
  size_t separator_size = 1 + data[1] % 4;
  if (size < 2 + separator_size) return 0;
  // Texts end at their first NUL, as they do in the library.
  std::string separator(reinterpret_cast<const char *>(data) + 2, separator_size);
  separator = separator.c_str();
  std::string text(reinterpret_cast<const char *>(data) + 2 + separator_size,
                   size - 2 - separator_size);
  text = text.c_str();
  if (separator.empty()) return 0;

  auto split = quoted ? orva::split_quoted : orva::split;
  orva::lstring list;
  split(list, separator.c_str(), text.c_str(), limit);
  check(list, expected_pieces(text, separator, limit, quoted));

  // Splitting a piece of the list into the same list.
  std::string piece = list[list.size() - 1].data;
  split(list, separator.c_str(), list[list.size() - 1].data, 0);
  check(list, expected_pieces(piece, separator, 0, quoted));
  return 0;
}
