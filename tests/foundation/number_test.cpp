#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

struct Formatted {
  const char *text;
  uint32_t result;
};

// Formats into a buffer of `size` bytes (0: unlimited) that starts out filled with marks.
template <typename T>
Formatted format(uint32_t (*formatter)(char *, T, uint32_t), T value, uint32_t size) {
  static char buffer[400];
  memset(buffer, '#', sizeof buffer);
  uint32_t result = formatter(buffer, value, size);
  return {buffer, result};
}

} // namespace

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
  EXPECT_EQ(orva::format_decimal(nullptr, 0, 0), 2u);
  EXPECT_EQ(orva::format_decimal(nullptr, -100, 2), 5u); // the full need, whatever the size
}

TEST(FormatBinaryAndHex, WriteDigitsWithoutPrefix) {
  EXPECT_STREQ(format(orva::format_hex, uint64_t(255), 0).text, "ff");
  EXPECT_EQ(format(orva::format_hex, uint64_t(255), 0).result, 3u);
  EXPECT_STREQ(format(orva::format_hex, uint64_t(255), 2).text, "f");
  EXPECT_STREQ(format(orva::format_hex, UINT64_MAX, 0).text, "ffffffffffffffff");
  EXPECT_STREQ(format(orva::format_binary, uint64_t(0), 0).text, "0");
  EXPECT_STREQ(format(orva::format_binary, uint64_t(5), 0).text, "101");
  EXPECT_EQ(orva::format_binary(nullptr, 5, 0), 4u);
}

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
  orva::string largest = orva::real_text(std::numeric_limits<double>::max());
  EXPECT_EQ(strlen(largest), 309u + 2);
  EXPECT_EQ(strncmp(largest, "17976931348623157081452742373170435679807056752584", 50), 0);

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
  orva::string assigned;
  assigned = 0.75;
  EXPECT_STREQ(assigned, "0.75");
  assigned = -3;
  EXPECT_STREQ(assigned, "-3");
}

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

TEST(Parse, ReadsRealsExactly) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {{"-5x", -5.0}, {"1.05", 1.05},         {"2.5", 2.5},    {"-0.25", -0.25},
               {"3.", 3.0},   {"0.000001", 0.000001}, {"12.5e3", 12.5}};
  for (const Case &c : cases) EXPECT_EQ(orva::parse_real(c.text), c.value) << c.text;
  EXPECT_EQ(orva::parse_real(nullptr), 0.0);
  EXPECT_STREQ(orva::real_text(orva::parse_real("1.05")), "1.05");
}
