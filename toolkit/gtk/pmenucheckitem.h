// pmenucheckitem.h -- the GTK part of a menu entry with a check mark: a GtkCheckMenuItem.
#pragma once

#include "toolkit/gtk/pmenucontrol.h"

namespace libtavo {

struct pMenuCheckItemNative {};

} // namespace libtavo

#include "toolkit/contract/pmenucheckitem.h"
