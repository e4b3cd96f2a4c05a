// The file dialogs' filter translation: portable, so that it is tested and
// fuzzed on every build.
#pragma once

#include "foundation/orva.h"

namespace libtavo {

// Writes a filter "description;pattern,pattern|..." into `result` as the dialog's NUL-separated
// list; entries that are not exactly one description and one pattern list are skipped. (The
// result is not a plain text: copying it as a string would keep only its first entry.)
void native_filter(orva::string &result, const char *filter);

} // namespace libtavo
