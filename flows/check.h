// `kvt check`: tells what a file is to a patch, and whether the patch is whole.
#pragma once

#include "flows/progress.h"
#include "system/filemap.h"

// Reads the patch, then the file once, printing what it finds on standard
// output; shows progress on `progress` while the file is read. True when the
// patch applies to the file: the file is one of its two files by size and
// checksum, and the patch is whole.
bool check_file(const char *patch_path, const char *file_path, ProgressLine &progress);
