// parse_real and format_real: any text read, to the double that the C library's
// strtod makes of the same number, and any value written into a buffer of any
// size, keeping to the formatters' buffer rules.
//
// Data layout: one byte of options (bit 0: the value is the next 8 bytes as
// a double, else the rest is the text to read), then the value or the text.
#include "foundation/format.h"
#include "foundation/parse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The full text, then shorter buffers at both ends and in the middle: each
// keeps the text's last characters.
void check_format(double value) {
  uint32_t needed = orva::format_real(nullptr, value, 0);
  if (needed == 0 || needed > 4096) abort();
  std::unique_ptr<char[]> full(new char[needed]);
  if (orva::format_real(full.get(), value, needed) != needed) abort();
  if (strlen(full.get()) != needed - 1) abort();
  for (uint32_t size : {1u, 2u, 3u, needed / 2, needed - 1}) {
    if (size == 0 || size >= needed) continue;
    std::unique_ptr<char[]> part(new char[size]);
    if (orva::format_real(part.get(), value, size) != size) abort();
    if (strlen(part.get()) != size - 1) abort();
    if (strcmp(part.get(), full.get() + (needed - size)) != 0) abort();
  }
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The accepted form read plainly: an optional "-", digits, then "." and digits.
// What it spells is handed to strtod alone, so that strtod reads no further.
double expected_real(const std::string &text) {
  size_t end = 0;
  bool negative = end < text.size() && text[end] == '-';
  if (negative) end++;
  bool any_digit = false;
  while (end < text.size() && is_digit(text[end])) end++, any_digit = true;
  if (end < text.size() && text[end] == '.') {
    size_t fraction = end + 1;
    while (fraction < text.size() && is_digit(text[fraction])) fraction++;
    if (fraction > end + 1) end = fraction, any_digit = true;
  }
  if (!any_digit) return negative ? -0.0 : 0.0;
  return strtod(text.substr(0, end).c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  double value;
  if (data[0] & 1) {
    if (size < 9) return 0;
    memcpy(&value, data + 1, sizeof value);
  } else {
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    value = orva::parse_real(text.c_str());
    // The text ends at its first NUL, as parse_real reads it.
    double expected = expected_real(text.c_str());
    if (memcmp(&value, &expected, sizeof value) != 0) abort();
  }
  check_format(value);
  return 0;
}
