/*
 * Checks the numbering that ties input names to 16-bit codes, in both directions. A table of
 * keyboard names is walked with a running code, and each name is looked up by code and each code
 * by name. Joypad inputs follow the keyboard in blocks of 21 codes per pad, starting at 105, and
 * are checked by chosen cases. The last test scans the whole 16-bit range, so a code that gains or
 * loses a name outside those cases still shows up in the total.
 */
#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The keyboard's names by their codes, row by row as the numbering groups them.
struct KeyRow {
  uint16_t first; // the code of the row's first name; the others follow one by one
  std::vector<const char *> names;
};
// A row's codes run from its first code up by one per name, so {14, three names} covers 14 to 16
// and the next row has to start at 17.
const KeyRow keyboard[] = {
    {0, {"none"}},
    {1, {"escape"}},
    {2, {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"}},
    {14, {"print_screen", "scroll_lock", "pause"}},
    {17, {"tilde"}},
    {18,
     {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_7", "num_8", "num_9", "num_0"}},
    {28, {"dash", "equal", "backspace"}},
    {31, {"insert", "delete", "home", "end", "page_up", "page_down"}},
    {37, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
          "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"}},
    {63,
     {"lbracket", "rbracket", "backslash", "semicolon", "apostrophe", "comma", "period", "slash"}},
    {71,
     {"pad_1", "pad_2", "pad_3", "pad_4", "pad_5", "pad_6", "pad_7", "pad_8", "pad_9", "pad_0"}},
    {81, {"point", "enter", "add", "subtract", "multiply", "divide"}},
    {87, {"num_lock", "caps_lock"}},
    {89, {"up", "down", "left", "right"}},
    {93, {"tab", "return", "spacebar"}},
    {96, {"lctrl", "rctrl", "lalt", "ralt", "lshift", "rshift", "lsuper", "rsuper", "menu"}},
};

} // namespace

TEST(InputCodes, EveryKeyboardCodeHasItsName) {
  uint16_t code = 0;
  for (const KeyRow &row : keyboard) {
    // Fatal on purpose: once a row is out of step, each later comparison would fail too and bury
    // the cause.
    ASSERT_EQ(row.first, code) << row.names[0]; // the rows leave no code out
    for (const char *name : row.names) {
      EXPECT_STREQ(orva::key_name(code), name) << code;
      EXPECT_EQ(orva::key_code(name), code) << name;
      code++;
    }
  }
  // The last row starts at 96 and holds nine names, which leaves the counter at 105.
  EXPECT_EQ(code, 105); // the first joypad code
}

// A joypad code is 105 + 21 * pad + input, where inputs 1 to 4 are the directions and button_00 is
// input 5. So joypad03.button_05 is 105 + 63 + 10 = 178. Names that are unknown, wrongly cased or
// malformed give 0, the same code as "none".
TEST(InputCodes, KeyCodeOfNames) {
  struct Case {
    const char *name;
    uint16_t code;
  } cases[] = {
      {"escape", 1},
      {"none", 0},
      {"f12", 13},
      {"num_0", 27},
      {"a", 37},
      {"z", 62},
      {"menu", 104},
      {"return", 94},
      {"spacebar", 95},
      {"Escape", 0},
      {"limit", 0},
      {"", 0},
      {"joypad00.up", 106},
      {"joypad00.right", 109},
      {"joypad03.button_05", 178},
      {"joypad15.button_15", 440},
      {"joypad03.button_05x", 178}, // nothing after the button number is examined
      {"joypad16.up", 0},
      {"joypad00.button_16", 0},
      {"joypad00", 0},
      {"joypad0", 0},
      {"joypad", 0},
      {"joypad03.upx", 0},
      {"joypad03.button_5", 0},
      {"joypad0x.up", 0},
      {"joypad03.button_x1", 0},
      {"joypad03.", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(orva::key_code(c.name), c.code) << c.name;
}

TEST(InputCodes, KeyNameOfCodes) {
  struct Case {
    uint16_t code;
    const char *name;
  } cases[] = {
      {0, "none"},
      {1, "escape"},
      {18, "num_1"},
      {70, "slash"},
      {104, "menu"},
      {105, "none"}, // a pad's input 0 has no name
      {106, "joypad00.up"},
      {110, "joypad00.button_00"},
      {126, "none"},
      {127, "joypad01.up"},
      {440, "joypad15.button_15"},
      {441, "none"},
      {65535, "none"},
  };
  for (const Case &c : cases) EXPECT_STREQ(orva::key_name(c.code), c.name) << c.code;

  // Exactly enough for the longest joypad name: 18 characters and the terminator.
  char buffer[19];
  EXPECT_EQ(orva::key_name_copy(buffer, 440), buffer);
  EXPECT_STREQ(buffer, "joypad15.button_15");
  orva::key_name(106);
  EXPECT_STREQ(buffer, "joypad15.button_15"); // the copy outlives the shared buffer
}

TEST(InputCodes, JoypadCode) {
  EXPECT_EQ(orva::joypad_code(0, 0), 105);
  EXPECT_EQ(orva::joypad_code(15, 20), 440);
  EXPECT_EQ(orva::joypad_code(16, 1), 0);
  EXPECT_EQ(orva::joypad_code(-1, 1), 0);
  EXPECT_EQ(orva::joypad_code(0, 65536 + 1), 106); // truncated to 16 bits
}

TEST(InputCodes, EveryNamedCodeRoundTrips) {
  int named = 0;
  // The counter is wider than a code because a 16-bit one would wrap from 65535 to 0 and the loop
  // would never end.
  for (uint32_t code = 0; code <= 65535; code++) {
    const char *name = orva::key_name(uint16_t(code));
    // Code 0 really is called "none"; for any other code that text means there is no name.
    if (code != 0 && strcmp(name, "none") == 0) continue;
    EXPECT_EQ(orva::key_code(name), code) << name;
    named++;
  }
  // Each of the 16 pads has 20 named inputs, since its input 0 is left out; code 0 is among the
  // 105 keyboard codes.
  EXPECT_EQ(named, 105 + 16 * 20);
}
