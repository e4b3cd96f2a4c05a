// Finding a text within a text, and taking a part of a text.
#pragma once

#include "foundation/string.h"

#include <cstdint>

namespace orva {

// Index of the first occurrence of `sub` in `text`, or -1; 0 for an empty `sub`.
int32_t find(const char *text, const char *sub);

// The same, but no occurrence begins inside a quoted section: from an opening quote with a
// partner the search moves to the closing quote, tests there and goes on after it.
int32_t find_quoted(const char *text, const char *sub);

// The characters of `text` from `start`: all of them when `length` is 0, else at most
// `length`. A start beyond the end gives the empty text.
string substring(const char *text, uint32_t start, uint32_t length = 0);

} // namespace orva
