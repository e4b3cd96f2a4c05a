// pmenugroup.h -- the GTK part of a drop-down menu or submenu: a GtkMenu.
#pragma once

#include "toolkit/gtk/pmenucontrol.h"

namespace libtavo {

struct pMenuGroupNative {
  GtkWidget *menu = nullptr; // null until create
};

} // namespace libtavo

#include "toolkit/contract/pmenugroup.h"
