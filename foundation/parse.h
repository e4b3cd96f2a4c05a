// Text to number. Reading stops at the first character that does not belong to the form and
// gives what was read so far; a null text gives 0. There is no "+" sign and no skipping of
// blanks, and an integer too large for 64 bits keeps its low 64 bits.
#pragma once

#include <cstdint>

namespace orva {

int64_t parse_decimal(const char *text); // optional "-", then decimal digits
uint64_t parse_hex(const char *text);    // optional "0x", "0X" or "$", then hex digits
uint64_t parse_binary(const char *text); // optional "0b", "0B" or "%", then "0" and "1"
// Optional "-", digits, then "." and digits: the double nearest to that decimal text (a tie
// goes to the even one), however many digits it has; beyond the largest double, infinity.
double parse_real(const char *text);

} // namespace orva
