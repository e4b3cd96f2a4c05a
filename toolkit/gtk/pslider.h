// pslider.h -- the GTK part of a track bar: a GtkScale.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pSliderNative {};

} // namespace libtavo

#include "toolkit/contract/pslider.h"
