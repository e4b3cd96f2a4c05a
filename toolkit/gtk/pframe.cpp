// pframe.cpp -- a group box: a GtkFrame titled with its text.
#include "toolkit/gtk/pframe.h"

namespace libtavo {

void pFrame::create(unsigned width, unsigned height, const char *text) {
  adopt(*this, gtk_frame_new(text), width, height);
}

void pFrame::set_text(const char *text) {
  gtk_frame_set_label(GTK_FRAME(widget), text);
}

} // namespace libtavo
