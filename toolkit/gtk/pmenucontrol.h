// pmenucontrol.h -- the GTK part of every menu entry: its item in the menu it was attached to.
#pragma once

#include "toolkit/gtk/pwidget.h"

namespace libtavo {

struct pMenuControlNative {
  GtkWidget *item = nullptr; // the entry's item in its menu; null until attached
};

} // namespace libtavo

#include "toolkit/contract/pmenucontrol.h"

namespace libtavo {

// A caption with its "&" mnemonics as GTK writes them: "&File" is "_File", "&&" a plain "&", and
// a "_" of the caption stays one.
orva::string mnemonic_of(const char *caption);

} // namespace libtavo
