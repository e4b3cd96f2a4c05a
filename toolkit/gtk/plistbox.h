// plistbox.h -- the GTK part of a list with columns: a GtkTreeView over a list of texts, scrolled.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pListboxNative {};

} // namespace libtavo

#include "toolkit/contract/plistbox.h"
