// Reading digits in bases up to 16 for the number parsers and the key-name lookup.
#pragma once

#include <cstdint>

namespace orva {

// The value of a digit of either case, or 16 for a character that is no digit.
inline unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
  return 16;
}

// Reads the digits of `base` at `text`, leaving it after them. A value too large for 64 bits
// keeps its low bits.
inline uint64_t read_digits(const char *&text, unsigned base) {
  uint64_t value = 0;
  for (unsigned digit; (digit = digit_value(*text)) < base; text++) value = value * base + digit;
  return value;
}

} // namespace orva
