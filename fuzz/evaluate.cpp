// evaluate and evaluate_integer on any text: no crash, no undefined
// arithmetic, and a failure always leaves 0.
#include "foundation/evaluator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  int32_t result = 1;
  if (!orva::evaluate(text.c_str(), result) && result != 0) abort();
  result = 1;
  if (!orva::evaluate_integer(text.c_str(), result) && result != 0) abort();
  return 0;
}
