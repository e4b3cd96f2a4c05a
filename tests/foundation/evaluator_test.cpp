#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <string>

TEST(Evaluate, PrecedenceAssociativityAndLiterals) {
  struct Case {
    const char *text;
    int32_t value;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"0x1F + 0b101 + 017", 51},
      {"0XfF + 0B1", 256},
      {"0", 0},
      {"0x", 0},
      {"10 - 3 - 2", 5}, // left to right
      {"2 * 3 % 4", 2},
      {"100 / 10 / 5", 2},
      {"2 << 3 >> 1", 8},
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"7 % -2", 1},
      {"-2 * 3", -6},
      {"!0 + 1", 2},
      {"--3", 3},
      {"~0", -1},
      {"+4", 4},
      {"!!7", 1},
      {"1 < 2 == 1", 1},
      {"2 <= 2", 1},
      {"3 >= 4", 0},
      {"3 > 2 > 1", 0},
      {"1 != 2", 1},
      {"3 & 5 | 8", 9},
      {"6 ^ 3", 5},
      {"1 | 2 ^ 3 & 4", 3},
      {"1 ^^ 0", 1},
      {"2 ^^ 3", 0},
      {"0 || 5", 1},
      {"2 && 3", 1},
      {"2 && 0", 0},
      {"1 || 0 && 0", 1},
      {"1 ? 2 : 3", 2},
      {"0 ? 2 : 0 ? 4 : 5", 5},
      {"1 ? 2 : 3 ? 4 : 5", 4}, // (1 ? 2 : 3) ? 4 : 5
      {"1 ? (0 ? 7 : 8) : 9", 8},
      {"(0x10 + 2) * 3 >= 50 ? 1 : 0", 1},
      {"\t( 1 )\t", 1},
      {"((2))", 2},
  };
  for (const Case &c : cases) {
    int32_t result = -12345;
    EXPECT_TRUE(orva::evaluate(c.text, result)) << c.text;
    EXPECT_EQ(result, c.value) << c.text;
  }
}

// Each pair of neighbouring precedence levels, tightest first, in an expression whose value
// changes when the two levels trade places or become one. With the looser operator first, the
// tighter one must take the middle operand; the other reading is written out in parentheses.
TEST(Evaluate, EveryPrecedenceLevelBindsTighterThanTheNext) {
  struct Case {
    const char *text, *other_reading;
    int32_t value;
  } cases[] = {
      {"!0 * 5", "!(0 * 5)", 5},                 // unary, multiplicative
      {"1 + 2 * 3", "(1 + 2) * 3", 7},           // multiplicative, additive
      {"1 << 2 + 1", "(1 << 2) + 1", 8},         // additive, shift
      {"1 < 2 << 1", "(1 < 2) << 1", 1},         // shift, relational
      {"2 == 2 < 3", "(2 == 2) < 3", 0},         // relational, equality
      {"1 & 2 == 2", "(1 & 2) == 2", 1},         // equality, bitwise and
      {"1 ^ 3 & 2", "(1 ^ 3) & 2", 3},           // bitwise and, bitwise exclusive or
      {"3 | 1 ^ 1", "(3 | 1) ^ 1", 3},           // bitwise exclusive or, bitwise or
      {"0 && 2 | 1", "(0 && 2) | 1", 0},         // bitwise or, logical and
      {"1 ^^ 1 && 0", "(1 ^^ 1) && 0", 1},       // logical and, logical exclusive or
      {"1 || 0 ^^ 1", "(1 || 0) ^^ 1", 1},       // logical exclusive or, logical or
      {"1 ? 5 : 0 || 0", "(1 ? 5 : 0) || 0", 5}, // logical or, conditional
      {"1 || 0 ? 5 : 6", "1 || (0 ? 5 : 6)", 5}, // and in the condition
  };
  for (const Case &c : cases) {
    int32_t result = -12345, other = -12345;
    EXPECT_TRUE(orva::evaluate(c.text, result)) << c.text;
    EXPECT_EQ(result, c.value) << c.text;
    ASSERT_TRUE(orva::evaluate(c.other_reading, other)) << c.other_reading;
    EXPECT_NE(other, c.value) << c.other_reading << " tells the levels apart";
  }
}

TEST(Evaluate, WrapsAroundIn32Bits) {
  struct Case {
    const char *text;
    int32_t value;
  } cases[] = {
      {"2147483647 + 1", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"0 - 2147483647 - 2", INT32_MAX},
      {"65536 * 65536", 0},
      {"4294967297", 1},
      {"0xFFFFFFFF", -1},
      {"1 << 33", 2},
      {"1 << 31", INT32_MIN},
      {"-1 << 1", -2},
      {"-16 >> 2", -4}, // the sign bit is copied
      {"-1 >> 40", -1},
      {"8 >> -1", 0}, // the count is taken modulo 32
      {"-2147483648 % -1", 0},
      {"-5 / -1", 5},
  };
  for (const Case &c : cases) {
    int32_t result = -12345;
    EXPECT_TRUE(orva::evaluate(c.text, result)) << c.text;
    EXPECT_EQ(result, c.value) << c.text;
  }
}

TEST(Evaluate, ErrorsGiveFalseAndZero) {
  const char *errors[] = {
      "",           "   ",        "1 +",   "(1",     "1)",
      "1 2",        "a",          "1 = 1", "08",     "1 ? 2 ? 3 : 4 : 5",
      "1 ? 2",      "()",         "-",     "1 +* 2", "1 !",
      "1 2)",       "(1))",       "1 / 0", "1 % 0",  "-2147483648 / -1", // no defined result
      "0 && 1 / 0", "1 || 1 % 0",                                        // nothing short-circuits
  };
  for (const char *text : errors) {
    int32_t result = -12345;
    EXPECT_FALSE(orva::evaluate(text, result)) << text;
    EXPECT_EQ(result, 0) << text;
  }
}

TEST(Evaluate, DeepNestingFailsInsteadOfExhaustingTheStack) {
  std::string nested(1000000, '(');
  int32_t result = -1;
  EXPECT_FALSE(orva::evaluate(nested.c_str(), result));
  EXPECT_FALSE(orva::evaluate(std::string(1000000, '-').append("1").c_str(), result));
  std::string fine = std::string(100, '(') + "7" + std::string(100, ')');
  EXPECT_TRUE(orva::evaluate(fine.c_str(), result));
  EXPECT_EQ(result, 7);
}

TEST(Evaluate, IntegerLiteralAtTheStart) {
  struct Case {
    const char *text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"42abc", true, 42}, {"0b11", true, 3}, {"017", true, 15}, {"0x1f+", true, 31},
      {"09", true, 0},     {" 42", false, 0}, {"-1", false, 0},  {"", false, 0},
  };
  for (const Case &c : cases) {
    int32_t result = -12345;
    EXPECT_EQ(orva::evaluate_integer(c.text, result), c.ok) << c.text;
    EXPECT_EQ(result, c.value) << c.text;
  }
}

TEST(Evaluate, ParsersLeaveTheCursorAfterWhatTheyRead) {
  const char *cursor = "1 + 2 * 3";
  EXPECT_EQ(orva::parse_expression(cursor, 12), 1); // "+" binds too loosely for level 12
  EXPECT_STREQ(cursor, "+ 2 * 3");

  cursor = "0x1fz";
  EXPECT_EQ(orva::parse_literal(cursor), 31);
  EXPECT_STREQ(cursor, "z");
  try {
    orva::parse_literal(cursor);
    FAIL();
  } catch (const char *message) {
    EXPECT_STREQ(message, "orva::bad_eval_integer");
  }
  cursor = "1 +";
  try {
    orva::parse_expression(cursor, 0);
    FAIL();
  } catch (const char *message) {
    EXPECT_STREQ(message, "orva::bad_eval");
  }
}
