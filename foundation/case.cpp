// ASCII case conversion and comparison that ignores case.
#include "foundation/case.h"

#include "foundation/string.h"

namespace orva {

// Maps ASCII letters by arithmetic, whatever the locale; the text loops, the comparison and the
// string members build on these mappings.
char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

char to_upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

char *to_lower(char *text) {
  if (text)
    for (char *at = text; *at; at++) *at = to_lower(*at);
  return text;
}

char *to_upper(char *text) {
  if (text)
    for (char *at = text; *at; at++) *at = to_upper(*at);
  return text;
}

int compare_nocase(const char *a, const char *b) {
  // Testing only `a` for its end suffices: if `b` ends first, its NUL differs from the byte in
  // `a`.
  for (; *a && to_lower(*a) == to_lower(*b); a++, b++) {
  }
  return static_cast<signed char>(to_lower(*a)) - static_cast<signed char>(to_lower(*b));
}

string &string::to_lower() {
  orva::to_lower(data);
  return *this;
}

string &string::to_upper() {
  orva::to_upper(data);
  return *this;
}

} // namespace orva
