// A list of strings: what splitting a text produces.
#include "foundation/lstring.h"

namespace orva {

int32_t lstring::find(const char *text) const {
  for (uint32_t i = 0; i < count; i++) {
    if (items[i] == text) return int32_t(i);
  }
  return -1;
}

} // namespace orva
