#include "toolkit/filter.h"

namespace libtavo {

void native_filter(orva::string &result, const char *filter) {
  result = "";
  orva::lstring entries, parts;
  orva::split(entries, "|", filter ? filter : "");
  for (uint32_t i = 0; i < entries.size(); i++) {
    orva::split(parts, ";", entries[i]);
    if (parts.size() != 2) continue;
    result.append(parts[0]).append(" (").append(parts[1]).append(")|");
    result.append(parts[1].replace(",", ";")).append("|");
  }
  // The string's own terminator then closes the list with the second NUL.
  for (char *c = result; *c; c++)
    if (*c == '|') *c = 0;
}

} // namespace libtavo
