/*
 * Checks the conversions between numbers and text: integers and reals written to raw buffers or
 * strings, and text read back as hex, binary, decimal or real values. The formatting tests go
 * through one helper that fills a marked buffer and returns its text with the formatter's result.
 * The parsing tests compare reals bit by bit, first against chosen hard cases and then against
 * strtod on random texts. Sizes and results of the formatters count the terminator.
 */
#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// What one formatter call left behind. The text points into the static buffer of format(), so it
// holds only until the next call for the same value type.
struct Formatted {
  const char *text;
  uint32_t result;
};

// Formats into a buffer of `size` bytes (0: unlimited) that starts out filled with marks.
template <typename T>
Formatted format(uint32_t (*formatter)(char *, T, uint32_t), T value, uint32_t size) {
  // Static so that the returned pointer stays valid. The longest text formatted here is well below
  // 400 bytes; even the largest double would need 309 digits, ".0" and the terminator, 312 in all.
  static char buffer[400];
  // Without the marks, a formatter that forgot its terminator could still pass, because a static
  // buffer starts out as zeros.
  memset(buffer, '#', sizeof buffer);
  uint32_t result = formatter(buffer, value, size);
  return {buffer, result};
}

// The same double, told apart down to the sign of zero.
bool same_double(double a, double b) {
  // Comparing with == would take -0.0 and 0.0 for the same value.
  return memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// When the size is too small, the leading characters are dropped, not the trailing ones: 12345 in
// 3 bytes leaves room for two digits, giving "45" and the result 3. With size 1 only the
// terminator fits. INT64_MIN is the longest case, 20 characters and the terminator, and its
// magnitude does not fit in an int64_t.
TEST(FormatDecimal, KeepsTheLeastSignificantDigitsOfWhatFits) {
  struct Case {
    int64_t value;
    uint32_t size;
    const char *text;
    uint32_t result;
  } cases[] = {
      {12345, 0, "12345", 6}, {12345, 3, "45", 3},
      {-12, 3, "12", 3}, // no room for the sign
      {-12, 4, "-12", 4},     {0, 0, "0", 2},
      {7, 1, "", 1},          {INT64_MIN, 0, "-9223372036854775808", 21},
  };
  for (const Case &c : cases) {
    Formatted f = format(orva::format_decimal, c.value, c.size);
    EXPECT_STREQ(f.text, c.text) << c.value << " in " << c.size;
    EXPECT_EQ(f.result, c.result) << c.value << " in " << c.size;
  }
  // A null buffer only asks for the space needed: "0" takes 2 bytes, and "-100" takes 5 even
  // though the size given is 2.
  EXPECT_EQ(orva::format_decimal(nullptr, 0, 0), 2u);
  EXPECT_EQ(orva::format_decimal(nullptr, -100, 2), 5u); // the full need, whatever the size
}

TEST(FormatBinaryAndHex, WriteDigitsWithoutPrefix) {
  EXPECT_STREQ(format(orva::format_hex, uint64_t(255), 0).text, "ff");
  EXPECT_EQ(format(orva::format_hex, uint64_t(255), 0).result, 3u);
  // Two bytes hold one digit and the terminator, so the first "f" of "ff" is lost.
  EXPECT_STREQ(format(orva::format_hex, uint64_t(255), 2).text, "f");
  EXPECT_STREQ(format(orva::format_hex, UINT64_MAX, 0).text, "ffffffffffffffff");
  EXPECT_STREQ(format(orva::format_binary, uint64_t(0), 0).text, "0");
  EXPECT_STREQ(format(orva::format_binary, uint64_t(5), 0).text, "101");
  EXPECT_EQ(orva::format_binary(nullptr, 5, 0), 4u);
}

// At least one fraction digit is written, so 2.0 keeps its ".0", while further trailing zeros are
// dropped. Rounding to six digits comes before the sign is decided, which is why -0.0000001 loses
// its minus.
TEST(FormatReal, WritesTheFractionExactlyToSixDigits) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {
      {2.5, "2.5"},
      {2.0, "2.0"},
      {2.05, "2.05"}, // a zero leading the fraction is kept
      {1.000001, "1.000001"},
      {123.456789, "123.456789"},
      {0.9999999, "1.0"}, // rounding carries into the integer part
      {9.9999996, "10.0"},
      {0.0000004, "0.0"},
      {-0.5, "-0.5"},
      {-2.25, "-2.25"},
      {-0.0000001, "0.0"},                                    // rounds to zero: no sign
      {1180591620717411303424.0, "1180591620717411303424.0"}, // 2^70, beyond 64 bits
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(format(orva::format_real, c.value, 0).text, c.text) << c.text;
    EXPECT_STREQ(orva::real_text(c.value), c.text);
  }
  // The largest double has 309 digits before the point, and ".0" adds two more characters.
  orva::string largest = orva::real_text(std::numeric_limits<double>::max());
  EXPECT_EQ(strlen(largest), 309u + 2);
  // Fifty digits are far more than the 17 that identify a double, so this holds only if the
  // integer part is expanded exactly instead of being padded with zeros.
  EXPECT_EQ(strncmp(largest, "17976931348623157081452742373170435679807056752584", 50), 0);

  // Four bytes leave three characters, so "12.5" loses its leading 1, the same rule as for
  // integers.
  Formatted cut = format(orva::format_real, 12.5, 4);
  EXPECT_STREQ(cut.text, "2.5");
  EXPECT_EQ(cut.result, 4u);
  EXPECT_EQ(orva::format_real(nullptr, -12.5, 0), 6u);
}

TEST(NumberText, BuildsStrings) {
  orva::string decimal = orva::decimal_text(-7);
  EXPECT_STREQ(decimal, "-7");
  EXPECT_EQ(decimal.capacity, 64u);
  EXPECT_STREQ(orva::hex_text(0xbeef), "beef");
  EXPECT_STREQ(orva::binary_text(6), "110");
  EXPECT_STREQ(orva::string(2.5), "2.5");
  // The same variable takes a double and then an int. The second text must be "-3" and not "-3.0",
  // which shows that the type of the value selects the format.
  orva::string assigned;
  assigned = 0.75;
  EXPECT_STREQ(assigned, "0.75");
  assigned = -3;
  EXPECT_STREQ(assigned, "-3");
}

// Reading stops at the first character that does not belong to the number, and text with no usable
// start gives 0. The last hex case has 17 digits, so its leading 1 is pushed out of the 64 bits
// and only the final 1 remains.
TEST(Parse, ReadsTheLongestAcceptedForm) {
  struct Hex {
    const char *text;
    uint64_t value;
  } hex[] = {{"$1F", 31},  {"0x1f", 31},
             {"0X1f", 31}, {"1f", 31},
             {"0x1g", 1},  {"g", 0},
             {"x1", 0},    {"10000000000000001", 1}}; // too long: the low 64 bits
  for (const Hex &c : hex) EXPECT_EQ(orva::parse_hex(c.text), c.value) << c.text;

  EXPECT_EQ(orva::parse_binary("%101"), 5u);
  EXPECT_EQ(orva::parse_binary("0b11"), 3u);
  EXPECT_EQ(orva::parse_binary("0B12"), 1u);
  EXPECT_EQ(orva::parse_binary(nullptr), 0u);

  // Neither a plus sign nor a leading space is accepted, so both give 0. The last text is 2^64 +
  // 1, which wraps to 1.
  struct Decimal {
    const char *text;
    int64_t value;
  } decimal[] = {{"-12x", -12},
                 {"+5", 0},
                 {" 5", 0},
                 {"9223372036854775807", INT64_MAX},
                 {"-9223372036854775808", INT64_MIN},
                 {"18446744073709551617", 1}};
  for (const Decimal &c : decimal) EXPECT_EQ(orva::parse_decimal(c.text), c.value) << c.text;
  EXPECT_EQ(orva::parse_decimal(orva::string("42")), 42);
  EXPECT_EQ(orva::parse_decimal(nullptr), 0);
}

// No exponent, hex form, plus sign or leading space is read: "12.5e3" stops at the e and gives
// 12.5, and "0x10" stops after the 0. A minus sign counts even when no digits follow, so "-" gives
// -0.0, which a plain comparison could not tell from 0.0.
TEST(Parse, RealsStopWhereTheFormEnds) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      {"-5x", -5.0}, {"1.05", 1.05},   {"-0.25", -0.25}, {"3.", 3.0},   {".5", 0.5},
      {"-.5", -0.5}, {"12.5e3", 12.5}, {"1.2.3", 1.2},   {"0x10", 0.0}, {"+1", 0.0},
      {" 1", 0.0},   {"", 0.0},        {".", 0.0},       {"-", -0.0},   {"-.", -0.0},
      {"-0", -0.0},  {"007.50", 7.5},
  };
  for (const Case &c : cases)
    EXPECT_TRUE(same_double(orva::parse_real(c.text), c.value))
        << c.text << " gives " << orva::parse_real(c.text);
  EXPECT_TRUE(same_double(orva::parse_real(nullptr), 0.0));
  EXPECT_STREQ(orva::real_text(orva::parse_real("1.05")), "1.05");
}

// Every digit of the text counts, and the result is the double nearest to it: the value the
// compiler gives the same number written as a literal, and the C library's strtod.
TEST(Parse, RealsAreTheNearestDouble) {
  const double largest = std::numeric_limits<double>::max();
  const double infinity = std::numeric_limits<double>::infinity();
  // The hard cases sit on rounding boundaries. 9007199254740993 is 2^53 + 1, exactly between two
  // doubles, and goes to the even one; a single 1 far down the fraction tips it to the upper
  // neighbour. Others reach the largest double, overflow to infinity, the smallest denormal, and
  // underflow to a zero that keeps its sign.
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"5.56", 5.56},
      {"4.560", 4.56},
      {"03.760232", 3.760232},
      {"25.719474", 25.719474},
      {"0.1", 0.1},
      {"0.0000000000000000001", 1e-19}, // zeros leading a fraction are no digits of precision
      {"0.000000000000000000000000000001234", 1.234e-30},
      {"123456789012345678901234567890", 1.2345678901234568e+29},
      {"99999999999999999999999", 1e23},
      {"18446744073709551617", 18446744073709551616.0},
      {"9007199254740993", 9007199254740992.0}, // halfway between two doubles: the even one
      {"9007199254740993.0000000000000000000001", 9007199254740994.0},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0}, // halfway again
      {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
      {"-0." + std::string(307, '0') + "22250738585072011", -2.2250738585072011e-308},
      {"17976931348623157" + std::string(292, '0'), largest},
      {"1" + std::string(309, '0'), infinity},
      {"-1" + std::string(309, '0') + ".5", -infinity},
      {"0." + std::string(323, '0') + "49406564584124654",
       std::numeric_limits<double>::denorm_min()},
      {"0." + std::string(400, '0') + "1", 0.0},
      {"-0." + std::string(400, '0') + "1", -0.0},
  };
  for (const Case &c : cases) {
    // Some texts run to hundreds of digits, so a failure is labelled with the first 60 characters
    // only.
    SCOPED_TRACE(c.text.substr(0, 60));
    double value = orva::parse_real(c.text.c_str());
    EXPECT_TRUE(same_double(value, c.value)) << value << " instead of " << c.value;
    EXPECT_TRUE(same_double(value, strtod(c.text.c_str(), nullptr)));
  }
}

// Random texts of every length up to 6 + 6 digits, then of up to 25 + 25, against strtod.
TEST(Parse, RealsAgreeWithTheCLibraryOnRandomTexts) {
  // The fixed seed gives the same texts on every run, so a failure can be reproduced.
  std::mt19937 random(20240611);
  int disagreements = 0;
  // Up to 12 digits fit a double's 53-bit significand as one integer; up to 50 digits do not, so
  // the second round also covers texts whose late digits decide the rounding.
  for (int digits : {6, 25}) {
    for (int i = 0; i < 50000; i++) {
      std::string text = random() % 4 ? "" : "-";
      // The count may be 0, so either side of the point can be empty, as in ".5" or "3.".
      for (int n = int(random() % (digits + 1)); n > 0; n--) text += char('0' + random() % 10);
      text += '.';
      for (int n = int(random() % (digits + 1)); n > 0; n--) text += char('0' + random() % 10);
      // With no digit at all strtod returns plain 0, while parse_real gives -0.0 for "-.", so such
      // texts would count as false disagreements.
      if (text.find_first_of("0123456789") == std::string::npos) continue; // strtod reads nothing
      double value = orva::parse_real(text.c_str()), expected = strtod(text.c_str(), nullptr);
      if (same_double(value, expected)) continue;
      // Only the first ten are printed, but the count goes on for the final check.
      if (disagreements++ < 10)
        ADD_FAILURE() << text << " gives " << value << ", strtod " << expected;
    }
  }
  EXPECT_EQ(disagreements, 0);
}
