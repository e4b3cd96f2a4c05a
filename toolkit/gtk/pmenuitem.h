// pmenuitem.h -- the GTK part of a plain menu entry: a GtkMenuItem.
#pragma once

#include "toolkit/gtk/pmenucontrol.h"

namespace libtavo {

struct pMenuItemNative {};

} // namespace libtavo

#include "toolkit/contract/pmenuitem.h"
