// pmenuseparator.h -- the GTK part of a separator line in a menu: a GtkSeparatorMenuItem.
#pragma once

#include "toolkit/gtk/pmenucontrol.h"

namespace libtavo {

struct pMenuSeparatorNative {};

} // namespace libtavo

#include "toolkit/contract/pmenuseparator.h"
