// A list of strings: what splitting a text produces.
#pragma once

#include "foundation/string.h"
#include "foundation/vector.h"

#include <cstdint>

namespace orva {

class lstring : public vector<string> {
public:
  // Index of the first string equal to `text`, or -1.
  int32_t find(const char *text) const;
};

} // namespace orva
