// A growable array of objects, constructed and destroyed as the array grows and shrinks.
#pragma once

#include "foundation/memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace orva {

// Indexing past the end grows the vector to exactly the count needed, constructing the new
// elements. Storage is reallocated in place, moving the elements bytewise, so T must hold no
// pointer into itself. References to elements stay valid only until the next operation that
// may reallocate.
template <typename T>
class vector {
public:
  T *items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;

  vector() = default;
  vector(const vector &source) { *this = source; }
  vector(vector &&source) noexcept { take(source); }
  ~vector() { reset(); }

  // A copy holds copies of the source's elements in exactly as many slots.
  vector &operator=(const vector &source) {
    if (this == &source) return *this;
    reset();
    reserve(source.count);
    for (; count < source.count; count++) new (items + count) T(source.items[count]);
    return *this;
  }

  vector &operator=(vector &&source) noexcept {
    if (this != &source) {
      reset();
      take(source);
    }
    return *this;
  }

  void reset() {
    while (count) items[--count].~T();
    free(items);
    items = nullptr;
    capacity = 0;
  }

  uint32_t size() const { return count; }

  // Reallocates to exactly `n` slots, destroying the elements beyond.
  void reserve(uint32_t n) {
    if (n == capacity) return;
    while (count > n) items[--count].~T();
    items = static_cast<T *>(reallocate(items, n, sizeof(T)));
    capacity = n;
  }

  void resize(uint32_t n) {
    if (n == count) return;
    if (n > capacity) reserve(n);
    while (count > n) items[--count].~T();
    for (; count < n; count++) new (items + count) T();
  }

  T &operator[](uint32_t index) {
    if (index >= count) {
      // No count reaches past the largest index; the vector is left as it was.
      if (index == UINT32_MAX) throw "vector[] out of bounds";
      resize(index + 1);
    }
    return items[index];
  }

  const T &operator[](uint32_t index) const {
    if (index >= count) throw "vector[] out of bounds";
    return items[index];
  }

private:
  void take(vector &source) {
    items = source.items;
    capacity = source.capacity;
    count = source.count;
    source.items = nullptr;
    source.capacity = 0;
    source.count = 0;
  }
};

} // namespace orva
