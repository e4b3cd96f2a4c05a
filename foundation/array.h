// A growable array of plain values, copied as bytes and never constructed or destroyed.
#pragma once

#include "foundation/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace orva {

// Indexing past the end grows the array, so values are appended by writing at size().
// Capacities follow a ladder (256, 1024, 4096, ... 1048576, then steps of 1048576) so that
// appending one value at a time reallocates rarely. References to elements stay valid only
// until the next operation that may reallocate.
template <typename T>
class array {
  static_assert(std::is_trivially_copyable<T>::value, "array holds values copied as bytes");

public:
  T *items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;

  array() = default;
  array(const array &source) { *this = source; }
  ~array() { reset(); }

  // Takes the source's capacity and its elements in use.
  array &operator=(const array &source) {
    T *copy = static_cast<T *>(reallocate(nullptr, source.capacity, sizeof(T)));
    if (source.count) memcpy(copy, source.items, source.count * sizeof(T));
    free(items);
    items = copy;
    capacity = source.capacity;
    count = source.count;
    return *this;
  }

  void reset() {
    free(items);
    items = nullptr;
    capacity = 0;
    count = 0;
  }

  uint32_t size() const { return count; }

  // Reallocates to exactly `n` elements, dropping those beyond.
  void reserve(uint32_t n) {
    if (n == capacity) return;
    items = static_cast<T *>(reallocate(items, n, sizeof(T)));
    capacity = n;
    if (count > n) count = n;
  }

  // Elements added by growth hold unspecified values.
  void resize(uint32_t n) {
    reserve(step(n));
    count = n;
  }

  T &operator[](uint32_t index) {
    if (index >= count) {
      // No count reaches past the largest index; the array is left as it was.
      if (index == UINT32_MAX) throw "array[] out of bounds";
      resize(index + 1);
    }
    return items[index];
  }

  const T &operator[](uint32_t index) const {
    if (index >= count) throw "array[] out of bounds";
    return items[index];
  }

  void append(const T &value) {
    T copy = value; // `value` may be an element that the growth moves
    (*this)[count] = copy;
  }

  // The capacity kept for `n` elements.
  static uint32_t step(uint32_t n) {
    if (n <= 256) return 256;
    if (n <= 1024) return 1024;
    if (n <= 4096) return 4096;
    if (n <= 16384) return 16384;
    if (n <= 65536) return 65536;
    if (n <= 262144) return 262144;
    if (n <= 1048576) return 1048576;
    uint64_t rounded = (uint64_t(n) + 1048576) & ~uint64_t(1048575);
    return rounded > UINT32_MAX ? UINT32_MAX : uint32_t(rounded);
  }
};

} // namespace orva
