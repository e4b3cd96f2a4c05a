// pframe.h -- the GTK part of a group box: a GtkFrame.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pFrameNative {};

} // namespace libtavo

#include "toolkit/contract/pframe.h"
