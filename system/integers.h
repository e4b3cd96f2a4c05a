// The names of the fixed-width integers that every layer above the system uses.
#pragma once

#include <cstdint>

using uint8 = std::uint8_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
