// Evaluating integer expressions such as "(0x10 + 2) * 3 >= 50 ? 1 : 0".
//
// Values are signed 32-bit integers that wrap around on overflow. Operators, tightest first:
// unary ! ~ + -; * / %; + -; << >>; < <= > >=; == !=; &; ^; |; &&; ^^ (exclusive or of
// truth values); ||; ?:. Every binary operator groups to the left, nothing short-circuits,
// and literals are decimal, 0x hexadecimal, 0b binary or 0 octal. Blanks are spaces and
// tabs. Errors are thrown as the texts "orva::bad_eval" and "orva::bad_eval_integer".
#pragma once

#include <cstdint>

namespace orva {

// Evaluates the whole text. On an error, including division by zero and a quotient that
// does not fit, stores 0 and returns false.
bool evaluate(const char *text, int32_t &result);

// Reads one literal at the very start of the text, ignoring what follows it. Without a
// literal there, stores 0 and returns false.
bool evaluate_integer(const char *text, int32_t &result);

// Parses an expression at `cursor`, consuming only the binary operators that bind at least
// as tightly as `level` (0 to 14) allows, and leaves `cursor` after what it read.
int32_t parse_expression(const char *&cursor, uint32_t level);

// Reads one literal at `cursor`.
int32_t parse_literal(const char *&cursor);

} // namespace orva
