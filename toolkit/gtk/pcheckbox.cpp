// pcheckbox.cpp -- a check box: a GtkCheckButton whose mark the portable rules set. GTK toggles
// the mark of a clicked button itself; the click handler puts it back and reports the press,
// and check() then decides.
#include "toolkit/gtk/pcheckbox.h"

namespace libtavo {

namespace {

void on_clicked(GtkToggleButton *button, gpointer data) {
  Widget *widget = widget_of(data);
  if (!widget) return;
  {
    Quiet quiet(button, widget->p);
    gtk_toggle_button_set_active(button, !gtk_toggle_button_get_active(button));
  }
  report_press(*widget);
}

} // namespace

void pCheckbox::create(unsigned width, unsigned height, const char *text) {
  GtkWidget *box = gtk_check_button_new_with_label(text);
  fit_text(gtk_bin_get_child(GTK_BIN(box)));
  g_signal_connect(box, "clicked", G_CALLBACK(on_clicked), signal_data(*this));
  adopt(*this, box, width, height);
}

void pCheckbox::set_text(const char *text) {
  gtk_button_set_label(GTK_BUTTON(widget), text);
  fit_text(gtk_bin_get_child(GTK_BIN(widget)));
}

bool pCheckbox::checked() {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

void pCheckbox::set_checked(bool state) {
  Quiet quiet(widget, *this);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), state);
}

} // namespace libtavo
