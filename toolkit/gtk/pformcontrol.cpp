// pformcontrol.cpp -- the GTK part of every control's platform class: its widget, which the
// window's client area holds, and the view within it that shows the text or the rows.
#include "toolkit/gtk/pformcontrol.h"

namespace libtavo {

namespace {

bool offers_files(GdkDragContext *context) {
  GdkAtom file_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList *target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == file_list) return true;
  return false;
}

// A file list dragged over or dropped on a control is its window's: the control's own handling
// (an edit box's would insert the files' addresses as text) is skipped, and GTK offers the drag
// to the widgets around the control, up to the window. Other drags stay the control's.
gboolean pass_files_on(GtkWidget *widget, GdkDragContext *context, gint, gint, guint, gpointer) {
  if (!offers_files(context)) return false;
  g_signal_stop_emission(widget, g_signal_get_invocation_hint(widget)->signal_id, 0);
  return false;
}

} // namespace

void pFormControl::show(bool state) {
  gtk_widget_set_visible(widget, state);
}

bool pFormControl::visible() {
  return gtk_widget_get_visible(widget);
}

NativeHandle pFormControl::handle() {
  return reinterpret_cast<NativeHandle>(widget);
}

void pFormControl::resize(unsigned width, unsigned height) {
  gtk_widget_set_size_request(widget, int(width), int(height));
}

void pFormControl::enable(bool state) {
  gtk_widget_set_sensitive(widget, state);
}

bool pFormControl::enabled() {
  return gtk_widget_get_sensitive(widget);
}

void pFormControl::focus() {
  gtk_widget_grab_focus(view);
}

void adopt(pFormControl &control, GtkWidget *widget, unsigned width, unsigned height,
           GtkWidget *view) {
  control.widget = GTK_WIDGET(g_object_ref_sink(widget));
  control.view = view ? view : widget;
  g_signal_connect(control.view, "drag-motion", G_CALLBACK(pass_files_on), nullptr);
  g_signal_connect(control.view, "drag-drop", G_CALLBACK(pass_files_on), nullptr);
  gtk_widget_set_size_request(widget, int(width), int(height));
  gtk_widget_show_all(widget);
}

GtkWidget *scrolled(GtkWidget *view, GtkPolicyType horizontal, GtkPolicyType vertical) {
  GtkWidget *frame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), horizontal, vertical);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(frame), GTK_SHADOW_IN);
  // A bar asked to be always there is drawn, not laid over the view only while the pointer moves.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(frame), false);
  gtk_container_add(GTK_CONTAINER(frame), view);
  return frame;
}

void fit_text(GtkWidget *label) {
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

} // namespace libtavo
