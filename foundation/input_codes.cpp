// Portable codes for keyboard keys and joypad inputs, and their names.
#include "foundation/input_codes.h"

#include "foundation/digit.h"

#include <cstdio>
#include <cstring>

namespace orva {

namespace {

// Converts between codes and names in both directions. Keyboard codes are indexes into a table,
// while joypad codes are computed from pad and input. key_code searches the table before it takes
// a joypad name apart, and key_name splits a code by the same arithmetic. Joypad names are built
// in one static buffer without locking, so threads must not make them at the same time.
constexpr uint16_t joypad_base = 105;
// The unnamed input 0, 4 directions and 16 buttons. Changing this or joypad_base shifts joypad
// codes.
constexpr uint32_t joypad_inputs = 21;
constexpr int32_t joypads = 16;
constexpr uint32_t first_button = 5;
constexpr uint32_t buttons = 16;

// One 64-character slot per keyboard code, closed by "limit", the first joypad code.
const char key_names[joypad_base + 1][64] = {
    "none",        "escape",    "f1",         "f2",        "f3",
    "f4",          "f5",        "f6",         "f7",        "f8",
    "f9",          "f10",       "f11",        "f12",       "print_screen",
    "scroll_lock", "pause",     "tilde",      "num_1",     "num_2",
    "num_3",       "num_4",     "num_5",      "num_6",     "num_7",
    "num_8",       "num_9",     "num_0",      "dash",      "equal",
    "backspace",   "insert",    "delete",     "home",      "end",
    "page_up",     "page_down", "a",          "b",         "c",
    "d",           "e",         "f",          "g",         "h",
    "i",           "j",         "k",          "l",         "m",
    "n",           "o",         "p",          "q",         "r",
    "s",           "t",         "u",          "v",         "w",
    "x",           "y",         "z",          "lbracket",  "rbracket",
    "backslash",   "semicolon", "apostrophe", "comma",     "period",
    "slash",       "pad_1",     "pad_2",      "pad_3",     "pad_4",
    "pad_5",       "pad_6",     "pad_7",      "pad_8",     "pad_9",
    "pad_0",       "point",     "enter",      "add",       "subtract",
    "multiply",    "divide",    "num_lock",   "caps_lock", "up",
    "down",        "left",      "right",      "tab",       "return",
    "spacebar",    "lctrl",     "rctrl",      "lalt",      "ralt",
    "lshift",      "rshift",    "lsuper",     "rsuper",    "menu",
    "limit",
};

// The order fixes the codes: entry d is input d + 1, both when reading and when writing names.
const char *const directions[] = {"up", "down", "left", "right"};

char joypad_name[64];

// Two decimal digits at `text`, or -1 when either is missing or no digit.
int two_digits(const char *text) {
  // The second character is read only after a first digit, so a text that ends early is not
  // overrun. Letters a to f have values from 10 up and fail the tests.
  unsigned tens = digit_value(text[0]), ones = tens < 10 ? digit_value(text[1]) : 16;
  return tens < 10 && ones < 10 ? int(tens * 10 + ones) : -1;
}

} // namespace

uint16_t joypad_code(int32_t pad, uint32_t input) {
  if (pad < 0 || pad >= joypads) return 0;
  // `input` is not checked and must stay below 21: input 21 of pad 0 gives 126, the start of pad
  // 1's block.
  return uint16_t(joypad_base + joypad_inputs * uint32_t(pad) + input);
}

uint16_t key_code(const char *name) {
  // Stops before "limit", so that name is not found. The result for "none" is the same 0 as for an
  // unknown name.
  for (uint16_t code = 0; code < joypad_base; code++)
    if (strcmp(name, key_names[code]) == 0) return code;

  if (strncmp(name, "joypad", 6) != 0) return 0;
  int pad = two_digits(name + 6);
  if (pad < 0 || pad >= joypads) return 0;
  // Two digits were found at 6 and 7, so this points at worst to the terminator.
  const char *input = name + 8;
  for (uint32_t d = 0; d < 4; d++)
    if (input[0] == '.' && strcmp(input + 1, directions[d]) == 0) return joypad_code(pad, d + 1);
  // Whatever follows the button number is not examined.
  if (strncmp(input, ".button_", 8) != 0) return 0;
  int button = two_digits(input + 8);
  if (button < 0 || button >= int(buttons)) return 0;
  return joypad_code(pad, first_button + uint32_t(button));
}

const char *key_name(uint16_t code) {
  if (code < joypad_base) return key_names[code];
  // Code 178 is 73 past the base: 73 / 21 = 3 and 73 % 21 = 10, hence "joypad03.button_05".
  uint32_t pad = (code - joypad_base) / joypad_inputs;
  uint32_t input = (code - joypad_base) % joypad_inputs;
  // Codes from 441 up give a pad of 16 or more and end here as "none".
  if (pad >= uint32_t(joypads) || input == 0) return key_names[0];
  if (input < first_button)
    snprintf(joypad_name, sizeof joypad_name, "joypad%02u.%s", unsigned(pad),
             directions[input - 1]);
  else
    snprintf(joypad_name, sizeof joypad_name, "joypad%02u.button_%02u", unsigned(pad),
             unsigned(input - first_button));
  return joypad_name;
}

char *key_name_copy(char *buffer, uint16_t code) {
  return strcpy(buffer, key_name(code));
}

} // namespace orva
