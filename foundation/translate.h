// Replacing characters by their counterparts in a translation table.
#pragma once

namespace orva {

// Every character of `text` found in `from` becomes the character at the same place in `to`
// (the first place in `from` decides). A null argument, an empty `from` or tables of
// different lengths leave `text` unchanged. Returns `text`.
char *translate_chars(char *text, const char *from, const char *to);

} // namespace orva
