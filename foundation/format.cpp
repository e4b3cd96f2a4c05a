// Number to text: decimal, binary, hexadecimal and real numbers.
#include "foundation/format.h"

#include <cmath>
#include <cstring>

namespace orva {

namespace {

// Room for the longest text: a sign, the 309 integer digits of the largest double, the point
// and six fraction digits.
constexpr int text_room = 320;

// Builds a number's text from its end towards its start.
struct backward_text {
  char room[text_room];
  char *start = room + text_room;

  void put(char c) { *--start = c; }
  void put_digits(uint64_t magnitude, unsigned base) {
    do {
      put("0123456789abcdef"[magnitude % base]);
      magnitude /= base;
    } while (magnitude);
  }
  void put_text(const char *chars) {
    for (size_t i = strlen(chars); i > 0; i--) put(chars[i - 1]);
  }
  uint32_t length() const { return uint32_t(room + text_room - start); }

  // Hands the text out under the buffer contract of the formatters.
  uint32_t write(char *buffer, uint32_t size) const {
    if (size == 0) size = UINT32_MAX;
    uint32_t full = length();
    if (!buffer) return full + 1;
    uint32_t kept = full < size - 1 ? full : size - 1;
    memcpy(buffer, start + (full - kept), kept);
    buffer[kept] = 0;
    return full + 1 < size ? full + 1 : size;
  }
};

// The digits of an integral double of 2^64 or more, exactly: the mantissa doubled once per
// unit of the exponent, in base-10^9 limbs.
void put_large_integer(backward_text &text, double magnitude) {
  int exponent;
  double fraction = frexp(magnitude, &exponent);
  uint64_t mantissa = uint64_t(ldexp(fraction, 53));
  exponent -= 53;
  uint32_t limbs[40] = {uint32_t(mantissa % 1000000000),
                        uint32_t(mantissa / 1000000000 % 1000000000),
                        uint32_t(mantissa / 1000000000 / 1000000000)};
  int used = 3;
  for (; exponent > 0; exponent--) {
    uint32_t carry = 0;
    for (int i = 0; i < used; i++) {
      uint64_t doubled = uint64_t(limbs[i]) * 2 + carry;
      limbs[i] = uint32_t(doubled % 1000000000);
      carry = uint32_t(doubled / 1000000000);
    }
    if (carry) limbs[used++] = carry;
  }
  while (used > 1 && limbs[used - 1] == 0) used--;
  for (int i = 0; i < used - 1; i++) {
    uint32_t limb = limbs[i];
    for (int digit = 0; digit < 9; digit++, limb /= 10) text.put(char('0' + limb % 10));
  }
  text.put_digits(limbs[used - 1], 10);
}

} // namespace

uint32_t format_decimal(char *buffer, int64_t value, uint32_t size) {
  backward_text text;
  uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  text.put_digits(magnitude, 10);
  if (value < 0) text.put('-');
  return text.write(buffer, size);
}

uint32_t format_binary(char *buffer, uint64_t value, uint32_t size) {
  backward_text text;
  text.put_digits(value, 2);
  return text.write(buffer, size);
}

uint32_t format_hex(char *buffer, uint64_t value, uint32_t size) {
  backward_text text;
  text.put_digits(value, 16);
  return text.write(buffer, size);
}

uint32_t format_real(char *buffer, double value, uint32_t size) {
  backward_text text;
  bool written_zero = false;
  if (std::isnan(value)) {
    text.put_text("nan");
  } else if (std::isinf(value)) {
    text.put_text("inf");
  } else {
    double magnitude = fabs(value);
    double whole = floor(magnitude);
    double millionths = floor((magnitude - whole) * 1e6 + 0.5);
    if (millionths >= 1e6) { // rounding reached the next unit
      whole += 1;
      millionths = 0;
    }
    uint32_t fraction = uint32_t(millionths);
    int digits = 6;
    for (; digits > 1 && fraction % 10 == 0; digits--) fraction /= 10;
    for (; digits > 0; digits--, fraction /= 10) text.put(char('0' + fraction % 10));
    text.put('.');
    if (whole < 18446744073709551616.0)
      text.put_digits(uint64_t(whole), 10);
    else
      put_large_integer(text, whole);
    written_zero = whole == 0 && millionths == 0;
  }
  // A value that rounds to zero is written without a sign.
  if (value < 0 && !written_zero) text.put('-');
  return text.write(buffer, size);
}

namespace {

template <typename T>
string formatted_text(uint32_t (*format)(char *, T, uint32_t), T value) {
  string text;
  text.reserve(format(nullptr, value, 0));
  format(text.data, value, 0);
  return text;
}

} // namespace

string decimal_text(int64_t value) {
  return formatted_text(format_decimal, value);
}
string binary_text(uint64_t value) {
  return formatted_text(format_binary, value);
}
string hex_text(uint64_t value) {
  return formatted_text(format_hex, value);
}
string real_text(double value) {
  return formatted_text(format_real, value);
}

} // namespace orva
