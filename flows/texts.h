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

// The patch set's lines: a set updates a whole folder. %s stands for a
// path, a count or a reason.
constexpr char creating_set[] = "Creating patch set '%s' from folders '%s' and '%s' ...";
constexpr char skipped_link[] = "Skipped '%s': a symbolic link is neither followed nor stored.";
constexpr char skipped_special[] =
    "Skipped '%s': a device, pipe or socket is neither followed nor stored.";
constexpr char unstorable_name[] = "Failed! The name '%s' cannot be stored in a patch set: %s.";
constexpr char cannot_list[] = "Failed! Folder '%s' cannot be read.";
constexpr char set_created[] = "Patch set created successfully.";
constexpr char set_size[] = "Patch set size: %s.";
constexpr char changed_file[] = "Changed: '%s'";
constexpr char added_file[] = "Added: '%s'";
constexpr char removed_file[] = "Removed: '%s'";
constexpr char added_folder[] = "Added folder: '%s'";
constexpr char removed_folder[] = "Removed folder: '%s'";
constexpr char set_counts[] = "Files: %s changed, %s added, %s removed, %s unchanged.";
constexpr char reading_set[] = "Reading patch set '%s' ...";
constexpr char set_invalid[] = "Failed! Patch set is invalid.";
constexpr char set_fault_at[] = "The entry '%s' %s.";
constexpr char set_fault[] = "The patch set %s.";
constexpr char patch_damaged_at[] =
    "The entry '%s' carries a damaged patch: its checksums or sizes do not hold.";
constexpr char checking_folder[] = "Checking folder '%s' ...";
constexpr char target_folder_is[] = "Target folder is '%s' ...";
constexpr char folder_unsafe[] = "Failed! Folder '%s' holds a link or a special file where the "
                                 "patch set has an entry:";
constexpr char folder_is_link[] =
    "'%s' is a symbolic link or another redirection: the patch set never writes through one.";
constexpr char folder_is_special[] = "'%s' is a device or another special file.";
constexpr char matches_neither[] = "'%s' matches neither version: %s.";
constexpr char neither_size[] = "its size matches neither version's";
constexpr char neither_checksum[] = "its size matches but its checksum does not";
constexpr char neither_missing[] = "it is missing, and both versions have it";
constexpr char neither_folder_there[] = "it is a folder, and neither version has one there";
constexpr char neither_file_there[] = "it is a file, and neither version has one there";
constexpr char neither_version[] = "Failed! Folder '%s' is neither version of the patch set: %s.";
constexpr char one_matches_neither[] = "1 entry matches neither";
constexpr char some_match_neither[] = "%s entries match neither";
constexpr char neither_bypassed[] =
    "Warning! '%s' matches neither version; it is written anyway and may be corrupt.";
constexpr char cannot_bypass[] =
    "Failed! '%s' cannot be written even with bypass: its size is not that of the version it "
    "would be patched from.";
constexpr char is_old_version[] = "The folder is the old version: it becomes the new one.";
constexpr char is_new_version[] = "The folder is the new version: it becomes the old one.";
constexpr char writes_new[] =
    "The folder is the old version: the new version is written into the target folder.";
constexpr char writes_old[] =
    "The folder is the new version: the old version is written into the target folder.";
constexpr char is_both_versions[] =
    "The folder is both versions: the patch set changes nothing there.";
constexpr char is_mix_to_new[] =
    "The folder is partly updated, as by a run that was cut short: the update goes on toward "
    "the new version.";
constexpr char is_mix_to_old[] =
    "The folder is partly updated, as by a run that was cut short: the update goes on toward "
    "the old version.";
constexpr char already_new[] = "%s of %s files were already at the new version.";
constexpr char already_old[] = "%s of %s files were already at the old version.";
constexpr char set_applied[] = "Patch set applied successfully.";
constexpr char set_warning[] =
    "Warning! Files that matched neither version were written; they may be corrupt.";
constexpr char now_new[] = "Folder '%s' is now the new version.";
constexpr char now_old[] = "Folder '%s' is now the old version.";
constexpr char another_run[] =
    "Failed! Another run is updating folder '%s' now: wait for it to end.";
constexpr char folder_space[] = "The update needs %s, but the disk has only %s free.";
constexpr char folder_unwritten[] = "Failed! Folder '%s' could not be written.";
constexpr char path_unwritten[] = "Failed! '%s' could not be written.";
constexpr char partly_updated[] =
    "The folder is partly updated: every file is whole, either version; the same command again "
    "finishes the update.";
constexpr char nothing_written[] = "Nothing was written.";
constexpr char interrupted_partly[] =
    "Interrupted: the folder is partly updated; the same command again finishes the update.";
constexpr char check_old[] =
    "'%s' is the old version of the patch set: applying it gives the new version.";
constexpr char check_new[] =
    "'%s' is the new version of the patch set: applying it gives the old version.";
constexpr char check_both[] = "'%s' is both versions: the patch set changes nothing there.";
constexpr char check_mix[] = "'%s' is partly updated (%s of %s files at the %s version): applying "
                             "the patch set finishes the update to the %s version.";
constexpr char check_neither[] = "'%s' is neither version of the patch set: %s.";
constexpr char target_not_empty[] = "the target folder '%s' is not empty";

} // namespace flow_text
