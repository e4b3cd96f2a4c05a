// find and find_quoted, checked against a plain reading of their rules.
//
// Data layout: the text, a NUL, then the text searched for.
#include "foundation/search.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int32_t expected_find_quoted(const std::string &text, const std::string &sub) {
  for (size_t i = 0; i + sub.size() <= text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\'') {
      size_t partner = text.find(text[i], i + 1);
      if (partner != std::string::npos) {
        i = partner;
        if (i + sub.size() > text.size()) break;
      }
    }
    if (text.compare(i, sub.size(), sub) == 0) return int32_t(i);
  }
  return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  size_t nul = bytes.find('\0');
  std::string text = bytes.substr(0, nul);
  std::string sub = nul == std::string::npos ? "" : bytes.substr(nul + 1).c_str();

  size_t plain = text.find(sub);
  if (orva::find(text.c_str(), sub.c_str()) != (plain == std::string::npos ? -1 : int32_t(plain)))
    abort();
  int32_t quoted = orva::find_quoted(text.c_str(), sub.c_str());
  // Where an empty text is found when the text opens with a quote is not settled.
  if (!sub.empty() && quoted != expected_find_quoted(text, sub)) abort();
  return 0;
}
