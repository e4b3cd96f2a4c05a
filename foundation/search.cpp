// Finding a text within a text, and taking a part of a text.
#include "foundation/search.h"

#include "foundation/quote.h"

#include <cstring>

namespace orva {

// Searches return byte offsets into NUL-terminated text, while substring copies its part into a
// string that owns it.
int32_t find(const char *text, const char *sub) {
  const char *at = strstr(text, sub);
  return at ? int32_t(at - text) : -1;
}

int32_t find_quoted(const char *text, const char *sub) {
  size_t n = strlen(text), m = strlen(sub);
  for (size_t i = 0; m <= n && i <= n - m; i++) {
    // Looking for b in 'b'b, i jumps from 0 to the closing quote at 2, fails there and matches at
    // 3.
    if (const char *close = closing_quote(text + i)) i = size_t(close - text);
    if (m <= n - i && memcmp(text + i, sub, m) == 0) return int32_t(i);
  }
  return -1;
}

string substring(const char *text, uint32_t start, uint32_t length) {
  size_t n = strlen(text);
  size_t rest = start < n ? n - start : 0;
  if (length == 0 || length > rest) length = uint32_t(rest);
  string part;
  // One byte more than the characters wanted, because the size includes the terminator.
  part.assign_bounded(text + (start < n ? start : n), length + 1);
  return part;
}

} // namespace orva
