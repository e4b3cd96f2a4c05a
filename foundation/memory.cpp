// Heap blocks for the foundation's containers and the engine's output buffers.
#include "foundation/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace orva {

uint8_t *allocate_zeroed(uint32_t n) {
  uint8_t *block = new uint8_t[n];
  memset(block, 0, n);
  return block;
}

void *reallocate(void *block, size_t count, size_t element_size) {
  if (count == 0) {
    free(block);
    return nullptr;
  }
  if (count > SIZE_MAX / element_size) throw std::bad_alloc();
  void *grown = realloc(block, count * element_size);
  if (!grown) throw std::bad_alloc();
  return grown;
}

} // namespace orva
