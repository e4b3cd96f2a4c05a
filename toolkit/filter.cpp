/*
 * Splits a filter string at "|", then ";", then ",", replacing earlier entries;
 * "Patches;*.kvt,*.bin" gives the name "Patches (*.kvt,*.bin)" and two patterns.
 */
#include "toolkit/filter.h"

namespace libtavo {

void file_filters(orva::vector<FileFilter> &entries, const char *filter) {
  entries.reset();
  orva::lstring pieces, parts;
  orva::split(pieces, "|", filter ? filter : "");
  for (uint32_t i = 0; i < pieces.size(); i++) {
    orva::split(parts, ";", pieces[i]);
    if (parts.size() != 2) continue;
    FileFilter &entry = entries[entries.size()];
    entry.name.assign(parts[0]).append(" (").append(parts[1]).append(")");
    orva::split(entry.patterns, ",", parts[1]);
  }
}

} // namespace libtavo
