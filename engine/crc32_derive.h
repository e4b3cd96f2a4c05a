// The CRC-32 of an output made from its input by changes at a few places,
// derived from the input's CRC-32 and the changes alone, without reading the
// output back: what an apply that writes only the changed blocks of a clone
// of its input checks the output by.
#pragma once

#include "system/integers.h"

#include <cstddef>

// The output is the input, zero-extended or cut to the output's size, with
// differences XORed in at some positions, as a patch's hunks are applied.
// The CRC-32 register is affine in the bytes, so each difference adds the
// register of its own bytes moved to the output's end, and a run of
// differences in ascending order costs one shift per gap between them: the
// work grows with the number of changes and the logarithm of the size, not
// with the size.
class Crc32Derivation {
public:
  Crc32Derivation(uint64 input_size, uint64 output_size);

  // The `size` bytes of the output from `position` are the input's (zeros
  // past the input's end) XORed with `difference`. Bytes at or past the
  // output's end are dropped, as apply drops them. Positions may come in any
  // order and may overlap earlier ones: their differences then add up as
  // XOR does. Ascending positions are the quick path.
  void add_difference(uint64 position, const uint8 *difference, size_t size);

  // The output's CRC-32, from the input's CRC-32 and, for an output shorter
  // than the input, the CRC-32 of the input's bytes from the output's size
  // to the input's end, which the output drops (a reader of the input in
  // order has it from a register of its own over that part).
  uint32 output_crc(uint32 input_crc, uint32 dropped_crc = 0) const;

private:
  uint64 input_size_, output_size_;
  uint32 done_ = 0; // the register of the differences of earlier runs, moved to the output's end
  uint32 run_ = 0;  // the register of the current run of ascending differences, up to run_end_
  uint64 run_end_ = 0;
};
