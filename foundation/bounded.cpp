// Copy and concatenation of NUL-terminated text into buffers of a known size.
#include "foundation/bounded.h"

#include <cstring>

namespace orva {

// Both functions measure the source in full, copy what fits with memmove and return the
// untruncated length, from which a caller detects a cut.
uint32_t copy_bounded(char *destination, const char *source, uint32_t size) {
  uint32_t length = uint32_t(strlen(source));
  if (size == 0) return length;
  uint32_t copied = length < size - 1 ? length : size - 1;
  memmove(destination, source, copied);
  destination[copied] = 0;
  return length;
}

uint32_t concat_bounded(char *destination, const char *source, uint32_t size) {
  uint32_t length = uint32_t(strlen(source));
  const char *end = static_cast<const char *>(memchr(destination, 0, size));
  // No terminator within the buffer, as with size 0: nothing is written.
  if (!end) return size + length;
  uint32_t initial = uint32_t(end - destination);
  // With size 8 and "hello" present, "world" has 8 - 1 - 5 = 2 places: "hellowo", returning 10.
  uint32_t copied = length < size - 1 - initial ? length : size - 1 - initial;
  memmove(destination + initial, source, copied);
  destination[initial + copied] = 0;
  return initial + length;
}

} // namespace orva
