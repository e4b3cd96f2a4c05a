// pcanvas.h -- the Win32 part of a canvas: a window of the toolkit's own class that paints the
// picture with the device-independent bitmap calls.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

struct pCanvasNative {};

} // namespace libtavo

#include "toolkit/contract/pcanvas.h"

namespace libtavo {

// Draws the whole picture; the window procedure calls it for WM_PAINT.
void paint(pCanvas &canvas);

} // namespace libtavo
