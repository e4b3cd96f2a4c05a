// Text to number.
#include "foundation/parse.h"

#include "foundation/digit.h"

namespace orva {

namespace {

bool skip(const char *&text, char c) {
  if (*text != c) return false;
  text++;
  return true;
}

bool skip_prefix(const char *&text, const char *prefix) {
  if (text[0] != prefix[0] || text[1] != prefix[1]) return false;
  text += 2;
  return true;
}

} // namespace

int64_t parse_decimal(const char *text) {
  if (!text) return 0;
  bool negative = skip(text, '-');
  uint64_t magnitude = read_digits(text, 10);
  return int64_t(negative ? 0 - magnitude : magnitude);
}

uint64_t parse_hex(const char *text) {
  if (!text) return 0;
  if (!skip_prefix(text, "0x") && !skip_prefix(text, "0X")) skip(text, '$');
  return read_digits(text, 16);
}

uint64_t parse_binary(const char *text) {
  if (!text) return 0;
  if (!skip_prefix(text, "0b") && !skip_prefix(text, "0B")) skip(text, '%');
  return read_digits(text, 2);
}

double parse_real(const char *text) {
  if (!text) return 0;
  bool negative = skip(text, '-');
  double value = 0;
  for (; *text >= '0' && *text <= '9'; text++) value = value * 10 + (*text - '0');
  if (skip(text, '.')) {
    // The fraction as digits over a power of ten, so that "1.05" reads as 1.05; digits
    // beyond the eighteenth cannot change a double.
    uint64_t digits = 0, scale = 1;
    for (; *text >= '0' && *text <= '9'; text++) {
      if (scale < 1000000000000000000u) {
        digits = digits * 10 + uint64_t(*text - '0');
        scale *= 10;
      }
    }
    value += double(digits) / double(scale);
  }
  // Stored as a double: on the x87 unit of 32-bit x86 the value would otherwise leave the
  // function with extra precision and compare unequal to the same number written as a literal.
  volatile double rounded = negative ? -value : value;
  return rounded;
}

} // namespace orva
