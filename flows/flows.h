// The create, apply and apply-in-place operations with every line they log,
// written once for every front end: the status window, the kvt tool and the page.
#pragma once

#include "engine/patch_engine.h"
#include "foundation/orva.h"
#include "system/file_system.h"
#include "system/filemap.h"

// Where a flow reports. The status window implements it with its title, its
// log and its "Ok" button; the kvt tool prints the lines on standard output.
// A flow calls the three in this order: begin once (the in-place flow logs
// its opening lines before it), log_line for each line, finish once when the
// apply or create verdict is out with the lines that follow it (the patch's
// size, which way a patch went). The in-place flow logs its replacing lines
// and which way the patch went after finish, as the status window shows them
// with "Ok" already enabled.
class FlowSink {
public:
  // Titles the status view ("KVT : Create patch" or "KVT : Apply patch") and shows it.
  virtual void begin(const char *title) = 0;
  // Appends one line; text carries no line end and may be empty.
  virtual void log_line(const char *text) = 0;
  // The operation is over: nothing more is logged.
  virtual void finish() = 0;
  // False for a front end without windows: the flows then leave out the line
  // that warns of a window not answering while the engine runs.
  virtual bool has_window() const { return true; }
  // While the engine runs, about every mebibyte: `done` of `total` bytes are
  // through. Called on the flow's thread; a sink may repaint here.
  virtual void progress(uint64 done, uint64 total) {
    (void)done;
    (void)total;
  }

protected:
  ~FlowSink() = default;
};

// How an operation ended, for a caller that acts on it (kvt's exit status).
enum class FlowOutcome {
  success, // the output was written and verified
  failure, // nothing was written; the files on disk are as before
  warning, // the output was written although a checksum disagreed (bypass)
};

// The running-time estimate the flows log, from the number of bytes the
// operation goes through at estimate_rate bytes a second, rounded to the
// nearest second with halves upward.
struct Estimate {
  uint32 minutes;
  uint32 seconds;
};
Estimate estimate_time(uint64 size);
// Bytes a second: what create and apply go through, files read from a disk
// and the output written back, measured on this engine (see the README).
constexpr uint64 estimate_rate = 256u << 20;

// The line that follows "Failed! File cannot be read.": why the file could not be read.
const char *open_fault_text(filemap::fault fault);
// The line that follows a failure to write the output, the patch or the
// temporary file, or to replace the target: why the system refused.
const char *write_fault_text(write_fault fault);

// A size for a line: "512 bytes" below a kibibyte, otherwise the bytes in
// groups of three with the size in the largest unit that fits, "1,265,648
// bytes (1.2 MiB)".
orva::string size_text(uint64 bytes);
// A size in the largest binary unit that fits, with one decimal below 100:
// "384 KiB", "1.2 MiB", "512 bytes".
orva::string unit_size_text(uint64 bytes);

// The operations, as a front end names the one it is about to start.
enum class Operation { create, apply, apply_in_place };

// What starting an operation would replace that its user did not ask to have
// replaced: the output of create (the patch) or of apply (the target) when
// anything has its name, and the target of an in-place apply when the user
// made it read-only. `output` is that patch or target, `source` apply's
// source: a target spelled like its source is left to the apply flow, which
// refuses it. Empty when nothing would be; otherwise what would be, such as
// "the patch 'p.kvt' exists already", on which kvt builds its refusal and
// the program its question, so that both name the same file the same way.
orva::string unasked_replacement(Operation operation, const char *output,
                                 const char *source = nullptr);
// The program's question about such a replacement: "The patch 'p.kvt'
// exists already. Replace it?"
orva::string replacement_question(const char *replacement);

// Paths are NUL-terminated texts of any length; a flow never shortens one.

// Makes a patch at patch_path from original_path (A) and modified_path (B).
FlowOutcome create_patch(FlowSink &sink, const char *patch_path, const char *original_path,
                         const char *modified_path);

// Applies a patch to source_path and writes the result to target_path. With
// bypass, an output whose input or output checksum disagrees is written too.
// (noexcept down to the engine's apply, which a host may suspend while it
// waits for the input: see use_input_source.)
FlowOutcome apply_patch(FlowSink &sink, const char *patch_path, const char *source_path,
                        const char *target_path, bool bypass) noexcept;

// Tells what the file at file_path is to the patch (its original, its
// modified file or neither, by its size and checksum) and whether the patch
// applies to it, by the engine's verdict; reads the file once and writes
// nothing. Success when the patch applies.
FlowOutcome check_patch(FlowSink &sink, const char *patch_path, const char *file_path);

// Applies a patch to target_path itself: the result goes to "<target>.ktm",
// which replaces the target in one step only when the patch applied cleanly.
// A file of that name that exists already is left alone and the apply fails.
FlowOutcome apply_patch_in_place(FlowSink &sink, const char *patch_path, const char *target_path);

// Patch sets: the update of a whole folder, a KVT patch for each changed
// file. The file flows above take a set where they take a patch, and two
// folders where they take two files, and hand them to these.

// True when the file begins as a patch set does.
bool is_patch_set(const char *path);

// Makes a patch set at set_path from old_folder (A) and new_folder (B).
// Links and special files are neither followed nor stored, each named in a line.
FlowOutcome create_patch_set(FlowSink &sink, const char *set_path, const char *old_folder,
                             const char *new_folder);

// Applies a set to `folder`: with a null target_folder (or one spelled as
// the folder) the folder itself is updated, either way; otherwise the other
// version is written into target_folder, replacing only the paths the set
// names. Every file is checked first, and nothing is written unless the
// folder is one version, or a mix that an interrupted run left, whose update
// this run finishes. With bypass, files that match neither version are
// patched too.
FlowOutcome apply_patch_set(FlowSink &sink, const char *set_path, const char *folder,
                            const char *target_folder, bool bypass);

// Tells which version of the set the folder is, or which files match
// neither; writes nothing. Success when the set applies.
FlowOutcome check_patch_set(FlowSink &sink, const char *set_path, const char *folder);

// What applying a set into target would replace that its user did not ask
// to have replaced: a file of that name, or a folder that is not empty
// (unless what is in it is an interrupted run's of this set), as "the target
// folder 'out' is not empty". Empty when nothing would be.
orva::string unasked_set_replacement(const char *set_path, const char *target);
