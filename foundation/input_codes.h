// Portable codes for keyboard keys and joypad inputs, and their names.
//
// Codes 0 ("none") to 104 are the keyboard keys in the order of the key-name table. From 105
// on, each of the 16 joypads owns a block of 21 codes: input 1 to 4 are up, down, left and
// right, 5 + b is button b (0 to 15), input 0 has no name. Joypad codes end at 440.
#pragma once

#include <cstdint>

namespace orva {

// 105 + 21 * pad + input, truncated to 16 bits; 0 for a pad outside 0 to 15.
uint16_t joypad_code(int32_t pad, uint32_t input);

// The code of a name such as "escape" or "joypad03.button_05", or 0 when there is none.
uint16_t key_code(const char *name);

// The name of a code, or "none". A joypad name lives in one buffer shared by all calls and
// stays valid only until the next joypad name is made; keep a copy with key_name_copy.
const char *key_name(uint16_t code);

// Copies the name into `buffer`, which needs 19 bytes for the longest one, and returns it.
char *key_name_copy(char *buffer, uint16_t code);

} // namespace orva
