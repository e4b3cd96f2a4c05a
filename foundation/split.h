// Splitting a text into a list of pieces at a separator.
#pragma once

#include "foundation/lstring.h"

#include <cstdint>

namespace orva {

// Replaces the contents of `list` by the pieces of `text` between occurrences of
// `separator`, honouring at most `limit` separators (0: all). There is always at least one
// piece; an empty separator gives the whole text as the only piece. `text` may be a string
// of `list` itself.
void split(lstring &list, const char *separator, const char *text, uint32_t limit = 0);

// The same, but no separator counts from an opening quote with a partner through that
// partner; the quotes stay in the pieces.
void split_quoted(lstring &list, const char *separator, const char *text, uint32_t limit = 0);

} // namespace orva
