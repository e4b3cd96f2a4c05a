// pbutton.h -- the GTK part of a push button: a GtkButton.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pButtonNative {};

} // namespace libtavo

#include "toolkit/contract/pbutton.h"
