// Quoted sections for the searches, replacements and splits that pass over them.
#pragma once

#include <cstring>

namespace orva {

// If `at` is a double or single quote with a partner later in the text, the partner;
// otherwise null.
inline const char *closing_quote(const char *at) {
  if (*at != '"' && *at != '\'') return nullptr;
  return strchr(at + 1, *at);
}

} // namespace orva
