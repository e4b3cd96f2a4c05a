// pslider.cpp -- a track bar: a GtkScale of whole positions without a shown value, whose moves by
// the user are reported.
#include "toolkit/gtk/pslider.h"

#include <cmath>

namespace libtavo {

namespace {

void on_value_changed(GtkRange *, gpointer data) {
  if (Widget *widget = widget_of(data)) report_change(*widget);
}

} // namespace

void pSlider::create(bool vertical, unsigned width, unsigned height, unsigned length) {
  GtkAdjustment *range = gtk_adjustment_new(0, 0, length - 1, 1, length / 8, 0);
  GtkWidget *scale =
      gtk_scale_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, range);
  gtk_scale_set_draw_value(GTK_SCALE(scale), false);
  gtk_range_set_round_digits(GTK_RANGE(scale), 0);
  g_signal_connect(scale, "value-changed", G_CALLBACK(on_value_changed), signal_data(*this));
  adopt(*this, scale, width, height);
}

// The range holds a value beyond its ends at the nearest one.
void pSlider::set_position(unsigned thumb) {
  Quiet quiet(widget, *this);
  gtk_range_set_value(GTK_RANGE(widget), thumb);
}

unsigned pSlider::get_position() {
  return unsigned(std::lround(gtk_range_get_value(GTK_RANGE(widget))));
}

} // namespace libtavo
