// pprogressbar.h -- the GTK part of a meter: a GtkProgressBar.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pProgressbarNative {};

} // namespace libtavo

#include "toolkit/contract/pprogressbar.h"
