// pcombobox.h -- the GTK part of a drop-down list: a GtkComboBoxText.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pComboboxNative {};

} // namespace libtavo

#include "toolkit/contract/pcombobox.h"
