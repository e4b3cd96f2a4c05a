// pradiobox.h -- the GTK part of a radio box: a GtkRadioButton paired with a hidden one, so that
// its mark can be cleared whatever the rest of its group shows.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pRadioboxNative {
  GtkWidget *partner = nullptr; // never shown; checked whenever this box is not
  bool marked = false;          // the mark as set_checked last put it
};

} // namespace libtavo

#include "toolkit/contract/pradiobox.h"
