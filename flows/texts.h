// The lines the flows log that more than one flow shares, and those of the
// check, in one table: each text is written once.
#pragma once

namespace flow_text {

constexpr char cannot_read[] = "Failed! File cannot be read.";
constexpr char input_changed[] =
    "The file became shorter while it was read: another program changed it.";
constexpr char no_memory_to_read[] = "There is not enough memory to read it.";
constexpr char patch_checksum_invalid[] = "Failed! Patch checksum is invalid.";

// The check's lines; %s stands for a path, a fault or a side of the patch.
constexpr char reading_patch[] = "Reading patch file '%s' ...";
constexpr char reading_file[] = "Reading file '%s' ...";
constexpr char not_a_patch[] = "'%s' is not a KVT patch (%s).";
constexpr char patch_damaged[] = "The patch is damaged: its own checksum does not hold, so what "
                                 "it records of its files cannot be trusted.";
constexpr char cannot_apply[] = "The patch cannot be applied: %s.";
constexpr char neither_file[] = "'%s' is neither file of this patch: %s";
constexpr char size_of_both[] = "its size matches both files' but its checksum matches neither.";
constexpr char size_of_original[] = "its size matches the original's but its checksum does not.";
constexpr char size_of_modified[] =
    "its size matches the modified file's but its checksum does not.";
constexpr char size_of_neither[] = "its size (%s bytes) matches neither side.";
constexpr char itself_cannot_apply[] = "The patch itself cannot be applied: %s.";
constexpr char is_but_cannot_apply[] = "'%s' is %s, but the patch cannot be applied: %s.";
constexpr char is_and_gives[] = "'%s' is %s: %s.";
constexpr char the_original[] = "the original";
constexpr char the_modified_file[] = "the modified file";
constexpr char both_files[] = "both the original and the modified file";
constexpr char gives_modified[] = "applying the patch gives the modified file";
constexpr char gives_original[] = "applying the patch gives the original";
constexpr char changes_nothing[] = "the patch changes nothing";
constexpr char contradicts_itself[] = "it changes bytes between two files it records as the same";
constexpr char does_not_give_modified[] = "applying it does not give the modified file";
constexpr char does_not_give_original[] = "applying it does not give the original";

} // namespace flow_text
