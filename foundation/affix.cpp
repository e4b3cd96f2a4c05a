// Prefix and suffix tests, and trims that cut a prefix or suffix off a text in place.
#include "foundation/affix.h"

#include "foundation/case.h"
#include "foundation/string.h"

#include <cstring>

namespace orva {

namespace {

// Tests compare the ends of a text by memcmp or, ignoring case, byte by byte through to_lower;
// trims shorten the caller's buffer and allocate nothing. The free trims pass usable first, then
// call cut_right or cut_left with a limit of 1 or SIZE_MAX. The string members forward to them on
// their own data and return the string for chaining.
bool same_nocase(const char *a, const char *b, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

// An empty affix has to be refused: it matches everywhere with length 0, so the cutting loops
// would run SIZE_MAX times without getting anywhere.
bool usable(const char *text, const char *affix) {
  return text && affix && *affix;
}

// Cuts `suffix` off the end of `text` up to `times` times; returns the new length.
size_t cut_right(char *text, const char *suffix, size_t times) {
  size_t n = strlen(text), m = strlen(suffix);
  // The length test comes first, so the comparison does not start ahead of the text. For "a.x.x"
  // and ".x", n goes 5, 3, 1 and stops there.
  for (; times && n >= m && memcmp(text + n - m, suffix, m) == 0; times--) n -= m;
  text[n] = 0;
  return n;
}

void cut_left(char *text, const char *prefix, size_t times) {
  size_t n = strlen(text), m = strlen(prefix), cut = 0;
  for (; times && n - cut >= m && memcmp(text + cut, prefix, m) == 0; times--) cut += m;
  // Moved once, however many prefixes were cut; the ranges may overlap, and the + 1 brings the
  // terminator along.
  memmove(text, text + cut, n - cut + 1);
}

} // namespace

bool begins_with(const char *text, const char *prefix) {
  // strncmp stops at the end of a shorter text, so no length test is needed.
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool ends_with(const char *text, const char *suffix) {
  size_t n = strlen(text), m = strlen(suffix);
  return n >= m && memcmp(text + n - m, suffix, m) == 0;
}

bool begins_with_nocase(const char *text, const char *prefix) {
  size_t n = strlen(text), m = strlen(prefix);
  return n >= m && same_nocase(text, prefix, m);
}

bool ends_with_nocase(const char *text, const char *suffix) {
  size_t n = strlen(text), m = strlen(suffix);
  return n >= m && same_nocase(text + n - m, suffix, m);
}

char *trim_right_once(char *text, const char *suffix) {
  if (usable(text, suffix)) cut_right(text, suffix, 1);
  return text;
}

char *trim_right(char *text, const char *suffix) {
  if (usable(text, suffix)) cut_right(text, suffix, SIZE_MAX);
  return text;
}

char *trim_left_once(char *text, const char *prefix) {
  if (usable(text, prefix)) cut_left(text, prefix, 1);
  return text;
}

char *trim_left(char *text, const char *prefix) {
  if (usable(text, prefix)) cut_left(text, prefix, SIZE_MAX);
  return text;
}

char *trim_once(char *text, const char *affix) {
  // The order shows when the affix overlaps itself: "ababa" with "aba" becomes "ab", not "ba".
  return trim_left_once(trim_right_once(text, affix), affix);
}

char *trim(char *text, const char *affix) {
  return trim_left(trim_right(text, affix), affix);
}

string &string::trim_right_once(const char *suffix) {
  orva::trim_right_once(data, suffix);
  return *this;
}

string &string::trim_right(const char *suffix) {
  orva::trim_right(data, suffix);
  return *this;
}

string &string::trim_left_once(const char *prefix) {
  orva::trim_left_once(data, prefix);
  return *this;
}

string &string::trim_left(const char *prefix) {
  orva::trim_left(data, prefix);
  return *this;
}

string &string::trim_once(const char *affix) {
  orva::trim_once(data, affix);
  return *this;
}

string &string::trim(const char *affix) {
  orva::trim(data, affix);
  return *this;
}

} // namespace orva
