// pprogressbar.cpp -- a meter from 0 to 100: a GtkProgressBar, its fraction in hundredths.
#include "toolkit/gtk/pprogressbar.h"

#include <cmath>

namespace libtavo {

void pProgressbar::create(unsigned width, unsigned height) {
  adopt(*this, gtk_progress_bar_new(), width, height);
}

void pProgressbar::set_progress(unsigned value) {
  if (widget) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), value / 100.0);
}

unsigned pProgressbar::get_progress() {
  if (!widget) return 0;
  return unsigned(std::lround(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget)) * 100));
}

} // namespace libtavo
