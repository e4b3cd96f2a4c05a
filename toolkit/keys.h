// keys.h -- the keys that windows report, numbered by the foundation's key names: every backend
// lists its native keys against those names, and the codes come from the one table there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libtavo {

// A run of keys whose native values and whose foundation codes both follow on by one.
struct KeyRun {
  unsigned native;  // the backend's value of the run's first key
  const char *name; // the foundation's name of that key, such as "f1" or "num_1"
  unsigned count;   // the keys in the run
};

// The code of `native` in the first run that holds it, from the foundation's code of that run's
// first name; 0 when no run holds it.
uint16_t key_code_in(const KeyRun *runs, size_t count, unsigned native);

template <size_t Count>
uint16_t key_code_in(const KeyRun (&runs)[Count], unsigned native) {
  return key_code_in(runs, Count, native);
}

} // namespace libtavo
