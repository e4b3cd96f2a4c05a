// plabel.cpp -- a static text: a GtkLabel, left aligned and vertically centred.
#include "toolkit/gtk/plabel.h"

namespace libtavo {

void pLabel::create(unsigned width, unsigned height, const char *text) {
  GtkWidget *label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  fit_text(label);
  adopt(*this, label, width, height);
}

void pLabel::set_text(const char *text) {
  gtk_label_set_text(GTK_LABEL(widget), text);
}

} // namespace libtavo
