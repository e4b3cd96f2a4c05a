// Copy and concatenation of NUL-terminated text into buffers of a known size.
#pragma once

#include <cstdint>

namespace orva {

// Copies at most size - 1 characters and terminates unless size is 0. Returns the length of
// `source`, so a result >= size means the text was cut.
uint32_t copy_bounded(char *destination, const char *source, uint32_t size);

// Appends to `destination` within a buffer of `size` bytes. Returns the initial length of
// `destination` (at most `size`) plus the length of `source`.
uint32_t concat_bounded(char *destination, const char *source, uint32_t size);

} // namespace orva
