// pbutton.cpp -- a push button: a GtkButton, whose click is the press.
#include "toolkit/gtk/pbutton.h"

namespace libtavo {

namespace {

void on_clicked(GtkButton *, gpointer data) {
  if (Widget *widget = widget_of(data)) report_press(*widget);
}

} // namespace

void pButton::create(unsigned width, unsigned height, const char *text) {
  GtkWidget *button = gtk_button_new_with_label(text);
  fit_text(gtk_bin_get_child(GTK_BIN(button)));
  g_signal_connect(button, "clicked", G_CALLBACK(on_clicked), signal_data(*this));
  adopt(*this, button, width, height);
}

void pButton::set_text(const char *text) {
  gtk_button_set_label(GTK_BUTTON(widget), text);
  fit_text(gtk_bin_get_child(GTK_BIN(widget)));
}

} // namespace libtavo
