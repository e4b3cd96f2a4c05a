// pradiobox.cpp -- a radio box: a GtkRadioButton paired with a hidden one, so that its mark can be
// cleared whatever the rest of its group shows; the portable rules keep the group exclusive. GTK
// checks a clicked radio button itself; the click handler puts the marks back and reports the
// press, and check() then decides.
#include "toolkit/gtk/pradiobox.h"

namespace libtavo {

namespace {

// Shows the box's mark as `marked` says.
void show_mark(pRadiobox &box) {
  Quiet quiet(box.widget, box);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box.marked ? box.widget : box.partner), true);
}

void on_clicked(GtkWidget *, gpointer data) {
  Widget *widget = widget_of(data);
  if (!widget || widget->type != WidgetType::Radiobox) return;
  show_mark(static_cast<Radiobox *>(widget)->p);
  report_press(*widget);
}

} // namespace

void pRadiobox::create(unsigned width, unsigned height, const char *text) {
  partner = GTK_WIDGET(g_object_ref_sink(gtk_radio_button_new(nullptr)));
  GtkWidget *button = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(partner), text);
  fit_text(gtk_bin_get_child(GTK_BIN(button)));
  g_signal_connect(button, "clicked", G_CALLBACK(on_clicked), signal_data(*this));
  adopt(*this, button, width, height);
}

void pRadiobox::set_text(const char *text) {
  gtk_button_set_label(GTK_BUTTON(widget), text);
  fit_text(gtk_bin_get_child(GTK_BIN(widget)));
}

bool pRadiobox::checked() {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

void pRadiobox::set_checked(bool state) {
  marked = state;
  show_mark(*this);
}

} // namespace libtavo
