// Replacing characters by their counterparts in a translation table.
#include "foundation/translate.h"

#include "foundation/string.h"

#include <cstring>

namespace orva {

char *translate_chars(char *text, const char *from, const char *to) {
  if (!text || !from || !to || !*from || strlen(from) != strlen(to)) return text;
  unsigned char table[256];
  for (unsigned c = 0; c < 256; c++) table[c] = static_cast<unsigned char>(c);
  // Filled from the end so that the first occurrence in `from` wins.
  for (size_t i = strlen(from); i > 0; i--)
    table[static_cast<unsigned char>(from[i - 1])] = static_cast<unsigned char>(to[i - 1]);
  for (char *at = text; *at; at++) *at = char(table[static_cast<unsigned char>(*at)]);
  return text;
}

string &string::translate_chars(const char *from, const char *to) {
  orva::translate_chars(data, from, to);
  return *this;
}

} // namespace orva
