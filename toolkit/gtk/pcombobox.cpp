// pcombobox.cpp -- a drop-down list: a GtkComboBoxText, whose change the user made is reported.
#include "toolkit/gtk/pcombobox.h"

namespace libtavo {

namespace {

void on_changed(GtkComboBox *, gpointer data) {
  if (Widget *widget = widget_of(data)) report_change(*widget);
}

} // namespace

void pCombobox::create(unsigned width, unsigned height) {
  GtkWidget *combo = gtk_combo_box_text_new();
  g_signal_connect(combo, "changed", G_CALLBACK(on_changed), signal_data(*this));
  adopt(*this, combo, width, height);
}

void pCombobox::add_item(const char *text) {
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), text);
}

unsigned pCombobox::count() {
  // A null parent counts the top-level rows, which in this flat list are all the items.
  return unsigned(
      gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(widget)), nullptr));
}

void pCombobox::set_selection(int index) {
  Quiet quiet(widget, *this);
  // An index outside the list becomes -1, GTK's value for no active item: with three items, 2
  // selects the last, while 3 and -1 both clear the selection.
  gtk_combo_box_set_active(GTK_COMBO_BOX(widget),
                           index >= 0 && unsigned(index) < count() ? index : -1);
}

int pCombobox::get_selection() {
  return gtk_combo_box_get_active(GTK_COMBO_BOX(widget));
}

void pCombobox::reset() {
  // Removing the active item also emits "changed", so the guard has to stand before the list is
  // emptied.
  Quiet quiet(widget, *this);
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget));
}

} // namespace libtavo
