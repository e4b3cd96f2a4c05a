// Outputs that appear under their real name only when whole: each is written
// to a temporary file in the output's folder, flushed to disk, and then moved
// over the real name in one step.
#pragma once

#include "foundation/orva.h"
#include "system/file_system.h"

#include <string>

// Interrupts held back for the life of the object: a step that must not be
// cut in two, or a whole folder run, which asks whether one came, stops and
// cleans up, and lets the interrupt end the process as it lets them go.
class InterruptsHeld {
public:
  InterruptsHeld() { hold_interrupts(); }
  ~InterruptsHeld() { let_interrupts_through(); }
  InterruptsHeld(const InterruptsHeld &) = delete;
  InterruptsHeld &operator=(const InterruptsHeld &) = delete;
};

class StagedOutput {
public:
  StagedOutput() = default;
  // Removes the temporary file unless it was moved into place, and lets
  // interrupts through again if they are held.
  ~StagedOutput();
  StagedOutput(const StagedOutput &) = delete;
  StagedOutput &operator=(const StagedOutput &) = delete;

  // Reserves a new temporary file of a short unique name in the folder of
  // `destination` (the folder of the file a symbolic link names, natively),
  // so that it never belongs to the user and never makes a path longer than
  // the destination's own when that file's name has 10 or more characters.
  // False when the folder takes no new file. Temporary files of this kind in
  // the folder that no running process writes any more are removed first; the
  // new one is locked while it lives (see FileLock). A destination that
  // exists and is not a regular file (a device) is never replaced: it is then
  // written directly, and path() is the destination itself.
  bool reserve(const char *destination);
  // Makes `temporary`, a name the caller chose, as the temporary file for
  // `destination`. A file that has that name already is never taken over: it
  // may be the user's, and a run that was killed leaves nothing to tell its
  // own file from one. False then, with found_other_file() true unless the
  // fault names a plainer cause (another run writes it, it is read-only or a
  // folder).
  bool adopt(const char *temporary, const char *destination);
  // True when adopt refused a file of the temporary file's name.
  bool found_other_file() const { return found_other_file_; }

  // The temporary file, to be written and closed by the caller.
  const char *path() const { return temporary_; }
  // True when the destination is written in place, not through a temporary file.
  bool writes_directly() const { return direct_; }
  // Flushes the temporary file to disk and moves it over the destination in
  // one step. A file it replaces passes on its permission bits and owner
  // (natively) or its hidden, system and archive attributes (Windows). False,
  // with the temporary file removed and the destination as it was, when that
  // cannot be done.
  bool commit();
  // Flushes the temporary file to disk now, ahead of commit, and holds back
  // interrupts from then until the object is gone: what is logged in between
  // is never cut off from the move it announces. False, with the temporary
  // file removed and nothing held, when the flush fails.
  bool flush_and_hold();
  // Why reserve, adopt, flush_and_hold or commit returned false.
  write_fault fault() const { return fault_; }

  // Makes a new temporary file of the same kind of name in `folder` (empty
  // for the current one, otherwise ending in a separator) and locks it,
  // without removing abandoned ones first or arming the interrupt: for a run
  // that writes many at once and removes them itself. False, with the cause,
  // when the folder takes no new file.
  // The name is `prefix`, six letters or digits and `suffix`.
  static bool make_temporary(const std::string &folder, orva::string &path, FileLock &lock,
                             write_fault *fault, const char *prefix = ".kvt",
                             const char *suffix = "");
  // True for the names make_temporary and reserve give.
  static bool is_temporary_name(const char *name);

private:
  // Removes the temporary file and lets its lock go.
  void discard();

  orva::string temporary_, destination_;
  const char *kept_line_ = ""; // what an interrupt says once the output is in place
  FileLock lock_;
  bool armed_ = false;            // a temporary file of ours exists
  bool direct_ = false;           // the destination is written in place (a device)
  bool flushed_ = false;          // the temporary file is on the disk already
  bool holding_ = false;          // interrupts are held until the object goes
  bool found_other_file_ = false; // adopt found the name taken
  write_fault fault_ = write_fault::none;
};
