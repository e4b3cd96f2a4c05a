// What the flows ask of the file system beyond reading and writing: telling
// files apart, making a new file under a name no one has, flushing, moving
// one file over another, and removing an unfinished output when the process
// is interrupted. One source per system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Why an output could not be written, so that a user can be told what to change.
enum class write_fault {
  none,
  no_folder,      // the folder to write in does not exist
  folder_denied,  // no permission to make or replace a file in the folder
  read_only,      // the file exists and may not be written or replaced
  in_use,         // another program holds the file open against writers
  disk_full,      // no space left on the disk, or the user's quota is used up
  read_only_disk, // the disk is mounted or set read-only
  too_large,      // larger than the disk's file system allows
  folder,         // the name is a folder's
  other,          // any other refusal of the system
};

// The cause of a failed write. `error` is errno natively and GetLastError()
// under Windows; `path` is the file that was opened for writing, or null when
// the system refused a change to a folder (a new name in it, a move).
write_fault write_fault_of_error(unsigned long error, const char *path);
// The cause of the C library's last failed call on this thread to open,
// write, flush or close the file at `path` (null as above). The caller
// clears the error before the call: a write that fails with none set took
// only part of the bytes, which a disk does at its end.
write_fault c_library_write_fault(const char *path);
void clear_c_library_error();

// True when the stream is open on a regular file (not a device or a pipe).
bool is_regular_file(FILE *stream);

// True when the path names something that exists and is not a regular file:
// a folder or a device, which an output never replaces.
bool exists_as_other_than_file(const char *path);

// True when anything has this name, even a link that leads nowhere.
bool name_exists(const char *path);

// True when the path names a folder, or a link to one.
bool is_folder(const char *path);

// True when the path names a regular file that the user made read-only:
// natively one without any write permission bit (such as 0444), under
// Windows one with the read-only attribute. Who runs the program does not
// count, so that the superuser is asked as anyone else is.
bool is_read_only(const char *path);

// True when the path names a regular file that has other names (hard links)
// beside this one.
bool has_other_names(const char *path);

// True when both paths name one existing file under any names (links, or
// another spelling of the name).
bool same_file(const char *path, const char *other);

// The folder part of a path, its last separator included; empty for a bare name.
std::string folder_of(const char *path);

// The file that a path names in the end: natively a symbolic link's final
// file, so that replacing it keeps the link; otherwise the path itself.
std::string final_path(const char *path);

// A number that tells this process from the others running now.
uint64_t process_number();

// A lock that a run holds on a file of its own for as long as it writes it,
// so that a later run tells it from a file whose writer has ended without
// removing it: natively a lock on the open file, which the system drops when
// the process ends however it ends (a kill -9 as well); under Windows a handle
// that keeps every other process from deleting the file.
struct FileLock {
  intptr_t handle = -1;
};

// Creates an empty file only when nothing of that name exists, and locks it.
// False when it cannot; `name_taken` then says whether the name was the
// reason (another run, too, may be about to remove a file of that name), and
// `fault` why the system refused.
bool create_locked_file(const char *path, FileLock &lock, bool *name_taken, write_fault *fault);
// Opens the file, making it when there is none, and locks it. False when it
// cannot (with the cause), when it is not a regular file, or when a run still
// running holds it.
bool lock_file(const char *path, FileLock &lock, write_fault *fault);
// Lets the lock go; nothing when none is held.
void unlock_file(FileLock &lock);

// Removes a regular file of this user that no running process holds locked:
// one that its writer left when it was ended without a chance to remove it.
// A file that cannot be locked (a file system without locks) is left alone.
void remove_if_abandoned(const char *path);
// The same for each file of `folder` (empty for the current one) whose name
// `ours` accepts.
void remove_abandoned_files(const std::string &folder, bool (*ours)(const char *name));

// Flushes the file's content to the disk; false, with the cause, when it cannot.
bool flush_to_disk(const char *path, write_fault *fault);

// Gives `from` what the user set on `to`, the file it is about to replace:
// natively the owner and the permission bits, under Windows the hidden,
// system and not-indexed attributes (the new content is marked for backup,
// as any change is).
void take_on_attributes(const char *from, const char *to);

// Moves `from` over `to` in one step and makes the move durable. `lock`, the
// lock on `from`, is let go once the file is moved (under Windows just before,
// since the lock keeps the file from moving as well). A read-only `to` is
// replaced too, and the file that takes its name is then read-only as well.
// False, with the cause, when it cannot.
bool move_over(const char *from, const char *to, FileLock &lock, write_fault *fault);

// Removes a regular file only: a name may belong to a folder or a device.
void remove_file(const char *path);

// Holds back the interrupts (SIGINT, SIGTERM and SIGHUP natively; Ctrl-C,
// Ctrl-Break and the console's end under Windows) for a step that must not be
// cut in two: one that arrives meanwhile, on any thread, acts when the last
// hold is let go. Holds nest; all of a process's holds come from one thread.
void hold_interrupts();
void let_interrupts_through();
// True once an interrupt has come while held: a long step that holds them
// asks now and then, to stop and clean up before it lets them through.
bool interrupt_requested();

// Makes an interrupt remove the file armed, if any, and end the process with
// exit status 1; with `tell`, it first erases the line drawn in place and
// writes the line set, both on standard error. Under Windows (Ctrl-C,
// Ctrl-Break, the console closed) only with `tell`, and the file is left: it
// is still open there. The next run that writes in its folder removes it.
void remove_armed_file_on_interrupt(bool tell);
// The file to remove; the path is copied. Arm and disarm with interrupts held
// or at moments when removing the file does no harm.
void arm_interrupt(const char *path);
void disarm_interrupt();
// The line an interrupt writes: what the run leaves behind. Copied; set it at
// any moment.
void set_interrupt_line(const char *text);
// The width of the line drawn in place on standard error now (kvt's
// progress), which an interrupt erases; 0 when there is none.
void set_interrupt_erase_width(int width);
