// Evaluating integer expressions: a recursive-descent parser that computes as it parses.
#include "foundation/evaluator.h"

#include "foundation/digit.h"

namespace orva {

namespace {

// Computes the value while reading, without building a tree. parse takes an operand from
// parse_operand and folds operators into it, calling itself for each right operand; parse_operand
// calls parse back for parentheses and unary operators. They share one cursor that moves only
// forward. Errors are thrown as one of these two texts, which evaluate and evaluate_integer turn
// into false and a result of 0.
const char *const bad_eval = "orva::bad_eval";
const char *const bad_eval_integer = "orva::bad_eval_integer";

// Deeper nesting than any written expression needs is refused before it exhausts the stack.
constexpr uint32_t max_depth = 1000;

// Binding limits of the binary operator groups; a parse at a level above a group's limit
// leaves that group's operators to its caller.
enum limit : uint32_t {
  // The numbers must rise with tightness, because parse tests the groups from multiplicative down
  // to conditional and derives the level of a right operand from them.
  conditional = 1,
  logical_or = 2,
  logical_xor = 3,
  logical_and = 4,
  bitwise_or = 5,
  bitwise_xor = 6,
  bitwise_and = 7,
  equality = 8,
  relational = 9,
  shift = 10,
  additive = 11,
  multiplicative = 12,
  unary = 14,
};

// Wrap-around arithmetic, done on unsigned values.
int32_t wrap(uint32_t value) {
  return int32_t(value);
}
uint32_t bits(int32_t value) {
  return uint32_t(value);
}

int32_t shift_right(int32_t a, uint32_t count) {
  // For a negative `a`, ~a is non-negative and shifts in zeros, which the outer ~ turns into ones:
  // -5 by 1 gives ~(4 >> 1) = -3.
  return a >= 0 ? a >> count : ~(~a >> count); // copies the sign bit
}

void skip_blanks(const char *&cursor) {
  while (*cursor == ' ' || *cursor == '\t') cursor++;
}

int32_t parse(const char *&cursor, uint32_t level, uint32_t depth);

int32_t parse_operand(const char *&cursor, uint32_t depth) {
  if (!*cursor) throw bad_eval;
  skip_blanks(cursor);
  switch (*cursor) {
  case '(': {
    cursor++;
    // Starting at conditional lets the inner parse return at ")"; at level 0 it would throw there.
    int32_t value = parse(cursor, conditional, depth);
    if (*cursor != ')') throw bad_eval;
    cursor++;
    return value;
  }
  // Level 14 lies above every binary group, so "-2 + 3" negates only the 2.
  case '!': return parse(++cursor, unary, depth) == 0 ? 1 : 0;
  case '~': return ~parse(++cursor, unary, depth);
  case '+': return parse(++cursor, unary, depth);
  case '-': return wrap(0 - bits(parse(++cursor, unary, depth)));
  default:
    if (*cursor >= '0' && *cursor <= '9') return parse_literal(cursor);
    throw bad_eval;
  }
}

int32_t parse(const char *&cursor, uint32_t level, uint32_t depth) {
  // `depth` is passed by value, so it counts nested calls and not operators in a row: "1 + 1 + 1"
  // goes no deeper than 2.
  if (++depth > max_depth) throw bad_eval;
  int32_t a = parse_operand(cursor, depth);
  for (;;) {
    skip_blanks(cursor);
    char c = cursor[0];
    if (!c) return a;
    // c is not NUL here, so d is at worst the terminator.
    char d = cursor[1];
    // Parses the right operand of an operator of `length` characters in group `group`.
    auto right = [&](uint32_t length, uint32_t group) {
      cursor += length;
      // One level above the group makes it group to the left: in "10 - 3 - 2" the right side is
      // parsed at 12 and returns 3 at the second minus, and the loop goes on with 7 - 2.
      return parse(cursor, group + 1, depth);
    };

    if (level > multiplicative) return a;
    if (c == '*') {
      a = wrap(bits(a) * bits(right(1, multiplicative)));
      continue;
    }
    if (c == '/' || c == '%') {
      int32_t b = right(1, multiplicative);
      if (b == 0) throw bad_eval;
      if (b == -1) { // the one quotient that does not fit, -2147483648 / -1, is refused
        if (c == '/' && a == INT32_MIN) throw bad_eval;
        // The remainder is set without dividing, since INT32_MIN % -1 is undefined in C++.
        a = c == '/' ? -a : 0;
      } else {
        a = c == '/' ? a / b : a % b;
      }
      continue;
    }

    if (level > additive) return a;
    if (c == '+' || c == '-') {
      uint32_t b = bits(right(1, additive));
      a = wrap(c == '+' ? bits(a) + b : bits(a) - b);
      continue;
    }

    if (level > shift) return a;
    if ((c == '<' && d == '<') || (c == '>' && d == '>')) {
      // Keeps the count within 0 to 31, where shifts are defined: 33 shifts by 1, and -1 by 31.
      uint32_t count = bits(right(2, shift)) % 32;
      a = c == '<' ? wrap(bits(a) << count) : shift_right(a, count);
      continue;
    }

    if (level > relational) return a;
    // The two-character forms go first; otherwise "<=" would be read as "<" with an operand
    // starting at "=", which throws.
    if ((c == '<' || c == '>') && d == '=') {
      int32_t b = right(2, relational);
      a = c == '<' ? a <= b : a >= b;
      continue;
    }
    if (c == '<' || c == '>') {
      int32_t b = right(1, relational);
      a = c == '<' ? a < b : a > b;
      continue;
    }

    if (level > equality) return a;
    if ((c == '=' || c == '!') && d == '=') {
      int32_t b = right(2, equality);
      a = c == '=' ? a == b : a != b;
      continue;
    }

    if (level > bitwise_and) return a;
    // The test of d leaves "&&" to the logical group below; "^^" and "||" are kept apart the same
    // way.
    if (c == '&' && d != '&') {
      a &= right(1, bitwise_and);
      continue;
    }
    if (level > bitwise_xor) return a;
    if (c == '^' && d != '^') {
      a ^= right(1, bitwise_xor);
      continue;
    }
    if (level > bitwise_or) return a;
    if (c == '|' && d != '|') {
      a |= right(1, bitwise_or);
      continue;
    }

    // Both operands of the logical operators are always evaluated.
    if (level > logical_and) return a;
    if (c == '&' && d == '&') {
      int32_t b = right(2, logical_and);
      a = a != 0 && b != 0;
      continue;
    }
    if (level > logical_xor) return a;
    if (c == '^' && d == '^') {
      int32_t b = right(2, logical_xor);
      a = (a != 0) != (b != 0);
      continue;
    }
    if (level > logical_or) return a;
    if (c == '|' && d == '|') {
      int32_t b = right(2, logical_or);
      a = a != 0 || b != 0;
      continue;
    }

    if (level > conditional) return a;
    if (c == '?') {
      int32_t if_true = right(1, conditional);
      if (*cursor != ':') throw bad_eval;
      // Both branches are parsed at level 2, which stops at a "?". So "1 ? 2 : 0 ? 3 : 4" first
      // gives 2 and then chooses 3, and a conditional between "?" and ":" needs parentheses.
      int32_t if_false = right(1, conditional);
      a = a ? if_true : if_false;
      continue;
    }

    // Only a parenthesised expression may end at a ")", left for the "(" to consume.
    if (level == conditional && c == ')') return a;
    throw bad_eval;
  }
}

} // namespace

int32_t parse_literal(const char *&cursor) {
  if (!*cursor) throw bad_eval_integer;
  if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
    cursor += 2;
    // Only the low 32 bits are kept, so 0xFFFFFFFF gives -1.
    return wrap(uint32_t(read_digits(cursor, 16)));
  }
  if (cursor[0] == '0' && (cursor[1] == 'b' || cursor[1] == 'B')) {
    cursor += 2;
    return wrap(uint32_t(read_digits(cursor, 2)));
  }
  // A plain "0" comes here too and reads no further digits. In "09" reading stops at the 9, which
  // evaluate then refuses.
  if (cursor[0] == '0') {
    cursor++;
    return wrap(uint32_t(read_digits(cursor, 8)));
  }
  if (cursor[0] >= '1' && cursor[0] <= '9') return wrap(uint32_t(read_digits(cursor, 10)));
  throw bad_eval_integer;
}

int32_t parse_expression(const char *&cursor, uint32_t level) {
  return parse(cursor, level, 0);
}

bool evaluate(const char *text, int32_t &result) {
  try {
    // At level 0 parse returns only at the end of the text, so leftover characters are an error.
    result = parse_expression(text, 0);
    return true;
  } catch (const char *) {
    result = 0;
    return false;
  }
}

bool evaluate_integer(const char *text, int32_t &result) {
  try {
    result = parse_literal(text);
    return true;
  } catch (const char *) {
    result = 0;
    return false;
  }
}

} // namespace orva
