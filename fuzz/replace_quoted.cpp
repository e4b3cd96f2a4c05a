// string::replace and string::replace_quoted, checked against a plain reading
// of their rules.
//
// Data layout: one byte of options (bit 0: quoted, bits 1-2: the search
// text's length less one, bits 3-5: the replacement's length), the search
// text, the replacement, then the text.
#include "foundation/string.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string expected_text(const std::string &text, const std::string &search,
                          const std::string &replacement, bool quoted) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    if (quoted && (text[i] == '"' || text[i] == '\'')) {
      size_t partner = text.find(text[i], i + 1);
      if (partner != std::string::npos) {
        result += text.substr(i, partner - i);
        i = partner;
      }
    }
    if (text.compare(i, search.size(), search) == 0 && i + search.size() <= text.size()) {
      result += replacement;
      i += search.size();
    } else {
      result += text[i++];
    }
  }
  return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  bool quoted = data[0] & 1;
  size_t search_size = 1 + ((data[0] >> 1) & 3);
  size_t replacement_size = (data[0] >> 3) & 7;
  if (size < 1 + search_size + replacement_size) return 0;
  const char *bytes = reinterpret_cast<const char *>(data) + 1;
  // Texts end at their first NUL, as they do in the library.
  std::string search = std::string(bytes, search_size).c_str();
  std::string replacement = std::string(bytes + search_size, replacement_size).c_str();
  size_t at = search_size + replacement_size;
  std::string text = std::string(bytes + at, size - 1 - at).c_str();
  if (search.empty()) return 0;

  orva::string subject(text.c_str());
  if (quoted)
    subject.replace_quoted(search.c_str(), replacement.c_str());
  else
    subject.replace(search.c_str(), replacement.c_str());
  if (expected_text(text, search, replacement, quoted) != subject.data) abort();
  return 0;
}
