// pcheckbox.h -- the GTK part of a check box: a GtkCheckButton.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pCheckboxNative {};

} // namespace libtavo

#include "toolkit/contract/pcheckbox.h"
