// pmenuradioitem.h -- the GTK part of a menu entry of an exclusive group: a GtkCheckMenuItem drawn
// as a radio item.
#pragma once

#include "toolkit/gtk/pmenucontrol.h"

namespace libtavo {

struct pMenuRadioItemNative {};

} // namespace libtavo

#include "toolkit/contract/pmenuradioitem.h"
