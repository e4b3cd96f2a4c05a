// The output's CRC-32 derived from the input's and the differences.
#include "engine/crc32_derive.h"

#include "engine/crc32_fold.h"

namespace {

// The order of x modulo the CRC polynomial divides 2^32 - 1, and 8 is prime
// to it: moving a register back over n zero bytes is moving it on over
// 2^32 - 1 - n of them.
constexpr uint64 shift_period = 0xFFFFFFFFu;

uint32 unshift(uint32 reg, uint64 size) {
  size %= shift_period;
  return size == 0 ? reg : crc32_shift(reg, shift_period - size);
}

// Carries the register over `size` zero bytes: a short run through the
// fold, which is quicker there than the shift's few dozen multiplications
// (patches of many small hunks have many short gaps).
uint32 over_zeros(uint32 reg, uint64 size) {
  static const uint8 zeros[4096] = {};
  return size <= sizeof zeros ? crc32_fold(reg, zeros, size_t(size)) : crc32_shift(reg, size);
}

} // namespace

Crc32Derivation::Crc32Derivation(uint64 input_size, uint64 output_size)
    : input_size_(input_size), output_size_(output_size) {}

void Crc32Derivation::add_difference(uint64 position, const uint8 *difference, size_t size) {
  if (position >= output_size_) return;
  if (size > output_size_ - position) size = size_t(output_size_ - position);
  if (size == 0) return;
  if (position < run_end_) {
    // A position that goes back starts a run of its own.
    done_ ^= crc32_shift(run_, output_size_ - run_end_);
    run_ = 0;
    run_end_ = position;
  }
  run_ = crc32_fold(over_zeros(run_, position - run_end_), difference, size);
  run_end_ = position + size;
}

uint32 Crc32Derivation::output_crc(uint32 input_crc, uint32 dropped_crc) const {
  uint32 input_reg = ~input_crc, base;
  if (output_size_ >= input_size_) {
    // The zeros of a longer output's tail carry the register on.
    base = crc32_shift(input_reg, output_size_ - input_size_);
  } else {
    // The input's register is the kept part's carried over the dropped
    // bytes, plus the dropped bytes' own register from 0.
    uint64 dropped = input_size_ - output_size_;
    uint32 dropped_reg = ~dropped_crc ^ crc32_shift(0xFFFFFFFFu, dropped);
    base = unshift(input_reg ^ dropped_reg, dropped);
  }
  return ~(base ^ done_ ^ crc32_shift(run_, output_size_ - run_end_));
}
