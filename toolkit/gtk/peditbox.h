// peditbox.h -- the GTK part of a text field: a GtkEntry, or for several lines a GtkTextView,
// scrolled.
#pragma once

#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

struct pEditboxNative {};

} // namespace libtavo

#include "toolkit/contract/peditbox.h"
