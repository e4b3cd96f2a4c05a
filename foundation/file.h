// Loading a whole file into a string.
#pragma once

#include "foundation/string.h"

namespace orva {

// Sets `target` to the file's contents, up to its first NUL byte. Returns false, leaving
// `target` empty, when the file cannot be opened or read.
bool load_file(string &target, const char *path);

} // namespace orva
