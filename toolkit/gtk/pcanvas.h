// pcanvas.h -- the GTK part of a canvas: a GtkDrawingArea that paints the picture with cairo.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pCanvasNative {};

} // namespace libtavo

#include "toolkit/contract/pcanvas.h"
