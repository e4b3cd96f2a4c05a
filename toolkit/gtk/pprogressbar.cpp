// pprogressbar.cpp -- a meter from 0 to 100: a GtkProgressBar, its fraction in hundredths.
#include "toolkit/gtk/pprogressbar.h"

#include <cmath>

namespace libtavo {

// The bar fills the meter's height, as a meter of the other platforms does, and the theme's
// minimum width gives way to the one asked for.
void pProgressbar::create(unsigned width, unsigned height) {
  GtkWidget *meter = gtk_progress_bar_new();
  GtkCssProvider *style = gtk_css_provider_new();
  gchar *css = g_strdup_printf("trough, progress { min-height: %upx; min-width: 0; }",
                               height > 2 ? height - 2 : 0);
  gtk_css_provider_load_from_data(style, css, -1, nullptr);
  g_free(css);
  gtk_style_context_add_provider(gtk_widget_get_style_context(meter), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
  adopt(*this, meter, width, height);
}

void pProgressbar::set_progress(unsigned value) {
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), value / 100.0);
}

unsigned pProgressbar::get_progress() {
  return unsigned(std::lround(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget)) * 100));
}

} // namespace libtavo
