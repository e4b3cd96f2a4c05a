// filter.h -- the entries of a file dialog's filter: portable, so that every backend offers the
// same entries, and so that the reading is tested and fuzzed on every build.
#pragma once

#include "foundation/orva.h"

namespace libtavo {

// One entry of a file dialog's filter.
struct FileFilter {
  orva::string name;      // what the dialog shows: "description (patterns as written)"
  orva::lstring patterns; // the patterns the entry matches, such as "*.kvt"
};

// The entries of a filter "description;pattern,pattern|...", in order: each "|"-separated
// piece of exactly one description and one pattern list gives one; other pieces are skipped.
void file_filters(orva::vector<FileFilter> &entries, const char *filter);

} // namespace libtavo
