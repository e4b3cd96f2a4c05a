// Splitting a text into a list of pieces at a separator.
#include "foundation/split.h"

#include "foundation/quote.h"

#include <cstring>
#include <utility>

namespace orva {

namespace {

void split_text(lstring &list, const char *separator, const char *text, uint32_t limit,
                bool quoted) {
  // The pieces are gathered apart, since `text` may live in `list`.
  lstring pieces;
  size_t n = strlen(text), k = strlen(separator);
  size_t start = 0;
  uint32_t piece = 0, honoured = 0;
  for (size_t i = 0; k > 0 && k <= n && i <= n - k;) {
    const char *close = quoted ? closing_quote(text + i) : nullptr;
    if (close) {
      i = size_t(close - text) + 1;
    } else if (memcmp(text + i, separator, k) == 0) {
      pieces[piece++].assign_bounded(text + start, uint32_t(i - start + 1));
      i += k;
      start = i;
      if (++honoured == limit) break;
    } else {
      i++;
    }
  }
  pieces[piece].assign(text + start);
  list = std::move(pieces);
}

} // namespace

void split(lstring &list, const char *separator, const char *text, uint32_t limit) {
  split_text(list, separator, text, limit, false);
}

void split_quoted(lstring &list, const char *separator, const char *text, uint32_t limit) {
  split_text(list, separator, text, limit, true);
}

} // namespace orva
