// pmenucontrol.cpp -- the GTK part of every menu entry: its item in the menu it was attached to.
#include "toolkit/gtk/pmenucontrol.h"

namespace libtavo {

void pMenuControl::enable(bool state) {
  gtk_widget_set_sensitive(item, state);
}

bool pMenuControl::enabled() {
  return gtk_widget_get_sensitive(item);
}

orva::string mnemonic_of(const char *caption) {
  orva::string result;
  for (const char *c = caption; *c; c++) {
    if (*c == '&' && c[1] == '&') {
      result.append("&");
      c++;
    } else if (*c == '&') {
      result.append("_");
    } else if (*c == '_') {
      result.append("__");
    } else {
      char letter[2] = {*c, 0};
      result.append(letter);
    }
  }
  return result;
}

} // namespace libtavo
