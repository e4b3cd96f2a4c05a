// native.h -- the GTK 3 headers the platform classes use, included in one way everywhere.
#pragma once

#include <gtk/gtk.h>
