// What the flows ask of the file system beyond reading and writing: telling
// files apart, making a new file under a name no one has, flushing, moving
// one file over another, and removing an unfinished output when the process
// is interrupted. One source per system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// True when the stream is open on a regular file (not a device or a pipe).
bool is_regular_file(FILE *stream);

// True when the path names something that exists and is not a regular file:
// a folder or a device, which an output never replaces.
bool exists_as_other_than_file(const char *path);

// True when anything has this name, even a link that leads nowhere.
bool name_exists(const char *path);

// True when the path names a regular file that the user made read-only:
// natively one without any write permission bit (such as 0444), under
// Windows one with the read-only attribute. Who runs the program does not
// count, so that the superuser is asked as anyone else is.
bool is_read_only(const char *path);

// True when the path names a regular file that has other names (hard links)
// beside this one.
bool has_other_names(const char *path);

// True when both paths name one existing file under any names. Under Windows
// always false: an input is open with read sharing only there, so the system
// itself refuses to replace it.
bool same_file(const char *path, const char *other);

// The folder part of a path, its last separator included; empty for a bare name.
std::string folder_of(const char *path);

// The file that a path names in the end: natively a symbolic link's final
// file, so that replacing it keeps the link; otherwise the path itself.
std::string final_path(const char *path);

// A number that tells this process from the others running now.
uint64_t process_number();

// Creates an empty file only when nothing of that name exists. False when it
// cannot; `name_taken` then says whether the name was the reason.
bool create_new_file(const char *path, bool *name_taken);

// Flushes the file's content to the disk.
bool flush_to_disk(const char *path);

// Gives `from` what the user set on `to`, the file it is about to replace:
// natively the owner and the permission bits, under Windows the hidden,
// system and not-indexed attributes (the new content is marked for backup,
// as any change is).
void take_on_attributes(const char *from, const char *to);

// Moves `from` over `to` in one step and makes the move durable. A
// read-only `to` is replaced too, and the file that takes its name is then
// read-only as well.
bool move_over(const char *from, const char *to);

// Removes a regular file only: a name may belong to a folder or a device.
void remove_file(const char *path);

// Holds back the interrupts (SIGINT, SIGTERM and SIGHUP natively) of this
// thread for a step that must not be cut in two; a signal held back arrives
// when they are let through again. Holds do not nest.
void hold_interrupts();
void let_interrupts_through();

// Makes an interrupt remove the file armed, if any, and end the process with
// exit status 1. Under Windows an interrupt ends the process at once, so
// nothing is armed there.
void remove_armed_file_on_interrupt();
// The file to remove; the path is copied. Arm and disarm with interrupts held
// or at moments when removing the file does no harm.
void arm_interrupt(const char *path);
void disarm_interrupt();
