// Temporary files beside their outputs, moved into place when whole.
#include "flows/staged_output.h"

#include "system/file_system.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A name that is new in its folder each time, from the clock, the process and
// a counter, spread by a 64-bit mix.
uint64_t next_name_seed() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = uint64_t(time(nullptr)) ^ (uint64_t(clock()) << 20) ^ (process_number() << 40) ^
               (++counter * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

} // namespace

// The names reserve gives: ".kvt" and six letters or digits.
bool StagedOutput::is_temporary_name(const char *name) {
  if (strncmp(name, ".kvt", 4) != 0 || strlen(name) != 10) return false;
  for (int i = 4; i < 10; ++i)
    if (!isdigit(static_cast<unsigned char>(name[i])) && !(name[i] >= 'a' && name[i] <= 'z'))
      return false;
  return true;
}

// Removed before the interrupt is disarmed: an interrupt in between removes
// a file that is gone already, which does no harm.
StagedOutput::~StagedOutput() {
  if (armed_) discard();
  if (holding_) let_interrupts_through();
}

// The lock goes first: under Windows it keeps the file from being removed.
void StagedOutput::discard() {
  unlock_file(lock_);
  remove_file(temporary_);
  disarm_interrupt();
  armed_ = false;
}

bool StagedOutput::reserve(const char *destination) {
  destination_ = final_path(destination).c_str();
  if (exists_as_other_than_file(destination_)) {
    temporary_ = destination_;
    direct_ = true;
    set_interrupt_line("Interrupted: the device may hold part of the output.");
    return true;
  }
  kept_line_ = "Interrupted: the output was already written whole.";
  std::string folder = folder_of(destination_);
  remove_abandoned_files(folder, is_temporary_name);
  InterruptsHeld held;
  if (!make_temporary(folder, temporary_, lock_, &fault_)) return false;
  armed_ = true;
  arm_interrupt(temporary_);
  return true;
}

bool StagedOutput::make_temporary(const std::string &folder, orva::string &path, FileLock &lock,
                                  write_fault *fault, const char *prefix, const char *suffix) {
  // Ten characters: a dot keeps the file out of plain listings natively.
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t seed = next_name_seed();
    char letters[7] = {};
    for (int i = 0; i < 6; ++i, seed /= 36) letters[i] = digits[seed % 36];
    path = (folder + prefix + letters + suffix).c_str();
    bool name_taken = false;
    if (create_locked_file(path, lock, &name_taken, fault)) return true;
    if (!name_taken) return false;
  }
  *fault = write_fault::other;
  return false;
}

bool StagedOutput::adopt(const char *temporary, const char *destination) {
  temporary_ = temporary;
  destination_ = destination;
  kept_line_ = "Interrupted: the target was already replaced.";
  InterruptsHeld held;
  bool name_taken = false;
  if (!create_locked_file(temporary_, lock_, &name_taken, &fault_)) {
    // Locking the file only asks who holds it, or why it cannot be written;
    // it is left as it is either way.
    if (name_taken && lock_file(temporary_, lock_, &fault_)) {
      unlock_file(lock_);
      found_other_file_ = true;
    }
    return false;
  }
  armed_ = true;
  arm_interrupt(temporary_);
  return true;
}

bool StagedOutput::flush_and_hold() {
  if (!armed_) fault_ = write_fault::other;
  if (!armed_ || !flush_to_disk(temporary_, &fault_)) {
    if (armed_) discard();
    return false;
  }
  flushed_ = true;
  hold_interrupts();
  holding_ = true;
  return true;
}

bool StagedOutput::commit() {
  if (direct_) return true;
  if (!armed_) {
    fault_ = write_fault::other;
    return false;
  }
  if (!flushed_ && !flush_to_disk(temporary_, &fault_)) {
    discard();
    return false;
  }
  take_on_attributes(temporary_, destination_);
  InterruptsHeld held;
  if (!move_over(temporary_, destination_, lock_, &fault_)) {
    discard();
    return false;
  }
  armed_ = false;
  disarm_interrupt();
  set_interrupt_line(kept_line_);
  return true;
}
