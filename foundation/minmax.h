// The smaller and the larger of two values.
#pragma once

#include <cstdint>

namespace orva {

// On equality both return the second argument. The names are parenthesised so that the
// min and max macros of the Windows headers do not expand here.
template <typename T>
T(min)
(T a, T b) {
  return a < b ? a : b;
}

template <typename T>
T(max)
(T a, T b) {
  return a > b ? a : b;
}

// Clamping a signed value to a byte's range.
inline int32_t(min)(int32_t a, uint8_t b) {
  return a < b ? a : b;
}

} // namespace orva
