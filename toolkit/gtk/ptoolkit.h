// ptoolkit.h -- the GTK runtime: the toolkit's own style, the event pump over GTK's main
// context, the file choosers, the screen and the screen saver.
#pragma once

#include "toolkit/gtk/pwidget.h"

namespace libtavo {

struct pToolkitNative {
  // The style class of the toolkit's windows, to which its own CSS applies.
  static constexpr const char *style_class = "tavo";

  guint32 screensaver_cookie = 0; // the desktop's token for the inhibition; 0: none held

  // The toolkit's key code of a GDK key value; 0 for keys it does not report.
  static uint16_t translate_key(unsigned keyval);
};

} // namespace libtavo

#include "toolkit/contract/ptoolkit.h"
