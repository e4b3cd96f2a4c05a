// Heap blocks for the foundation's containers and the engine's output buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orva {

// A block of `n` zero bytes from the array allocator; the caller releases it with delete[].
// Throws std::bad_alloc when the memory cannot be obtained.
uint8_t *allocate_zeroed(uint32_t n);

// Resizes a malloc'd block to `count` elements of `element_size` bytes, keeping the leading
// bytes; `count` 0 frees it and gives null. Throws std::bad_alloc, leaving `block` intact,
// when the size does not fit the address space or the memory cannot be obtained.
void *reallocate(void *block, size_t count, size_t element_size);

} // namespace orva
