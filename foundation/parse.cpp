// Text to number.
#include "foundation/parse.h"

#include "foundation/digit.h"

#include <charconv>
#include <limits>
#include <system_error>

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
  const char *start = text;
  bool negative = skip(text, '-');
  const char *digits = text;
  bool whole_part_nonzero = false;
  for (; *text >= '0' && *text <= '9'; text++) whole_part_nonzero |= *text != '0';
  const char *end = text;
  if (skip(text, '.')) {
    while (*text >= '0' && *text <= '9') text++;
    if (text > end + 1) end = text; // a point without digits after it is left out
  }
  if (end == digits) return negative ? -0.0 : 0.0; // no digit at all
  // The nearest double to the decimal text, whatever its length: every digit counts.
  double value = 0;
  std::from_chars_result read = std::from_chars(start, end, value, std::chars_format::fixed);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the largest double only with a non-zero whole part; else below the smallest.
    value = whole_part_nonzero ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

} // namespace orva
