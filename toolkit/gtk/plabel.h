// plabel.h -- the GTK part of a static text: a GtkLabel.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pLabelNative {};

} // namespace libtavo

#include "toolkit/contract/plabel.h"
