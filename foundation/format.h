// Number to text: decimal, binary, hexadecimal and real numbers.
//
// Every formatter writes into `buffer` of `size` bytes (0 means unlimited) and returns
// min(size, full length + 1); a text that does not fit keeps its last characters, the least
// significant digits. With a null buffer nothing is written and the result is the full
// length + 1. No formatter pads to a width.
#pragma once

#include "foundation/string.h"

#include <cstdint>

namespace orva {

uint32_t format_decimal(char *buffer, int64_t value, uint32_t size);
uint32_t format_binary(char *buffer, uint64_t value, uint32_t size);
uint32_t format_hex(char *buffer, uint64_t value, uint32_t size); // lower-case digits
// Integer part, ".", then the fraction rounded to six digits without trailing zeros but at
// least one digit: 2.05 gives "2.05", 2.0 gives "2.0", -0.5 gives "-0.5".
uint32_t format_real(char *buffer, double value, uint32_t size);

string decimal_text(int64_t value);
string binary_text(uint64_t value);
string hex_text(uint64_t value);
string real_text(double value);

} // namespace orva
