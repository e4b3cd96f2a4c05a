// Replacing every occurrence of a text within a string.
#include "foundation/string.h"

#include "foundation/quote.h"

#include <cstring>
#include <memory>

namespace orva {

namespace {

// Writes the text with every non-overlapping occurrence of `search`, found left to right,
// replaced, into `out` unless it is null; returns the length of the result either way. The
// quoted form copies a quoted section unchanged and tests again at its closing quote.
size_t rewrite(const char *text, const char *search, const char *replacement, bool quoted,
               char *out) {
  size_t n = strlen(text), f = strlen(search), r = strlen(replacement);
  size_t length = 0;
  for (size_t i = 0; i < n;) {
    const char *close = quoted ? closing_quote(text + i) : nullptr;
    if (close) {
      size_t span = size_t(close - (text + i));
      if (out) memcpy(out + length, text + i, span);
      length += span;
      i += span;
    }
    if (n - i >= f && memcmp(text + i, search, f) == 0) {
      if (out) memcpy(out + length, replacement, r);
      length += r;
      i += f;
    } else {
      if (out) out[length] = text[i];
      length++;
      i++;
    }
  }
  if (out) out[length] = 0;
  return length;
}

string &replace_in(string &target, const char *search, const char *replacement, bool quoted) {
  if (!*search) return target;
  size_t length = rewrite(target.data, search, replacement, quoted, nullptr);
  std::unique_ptr<char[]> result(new char[length + 1]);
  rewrite(target.data, search, replacement, quoted, result.get());
  return target.assign(result.get());
}

} // namespace

string &string::replace(const char *search, const char *replacement) {
  return replace_in(*this, search, replacement, false);
}

string &string::replace_quoted(const char *search, const char *replacement) {
  return replace_in(*this, search, replacement, true);
}

} // namespace orva
