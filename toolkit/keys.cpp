// keys.cpp -- the codes of the keys that windows report, from the foundation's key names.
#include "toolkit/keys.h"

#include "foundation/input_codes.h"

namespace libtavo {

uint16_t key_code_in(const KeyRun *runs, size_t count, unsigned native) {
  for (size_t i = 0; i < count; i++) {
    const KeyRun &run = runs[i];
    if (native < run.native || native - run.native >= run.count) continue;
    uint16_t first = orva::key_code(run.name);
    return first ? uint16_t(first + (native - run.native)) : 0;
  }
  return 0;
}

} // namespace libtavo
