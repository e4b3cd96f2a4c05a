// native.h -- the GTK 3 headers the platform classes use, included in one way everywhere.
#pragma once

#include <gtk/gtk.h>

namespace libtavo {

// The monitor windows are placed on: the primary one, or the first when the display names none.
GdkMonitor *primary_monitor();

} // namespace libtavo
