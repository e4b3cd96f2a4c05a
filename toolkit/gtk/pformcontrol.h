// pformcontrol.h -- the GTK part of every control's platform class: its widget, which the window's
// client area holds, and the view within it that shows the text or the rows.
#pragma once

#include "toolkit/gtk/pwidget.h"

namespace libtavo {

struct pFormControlNative {
  GtkWidget *widget = nullptr; // null until create
  GtkWidget *view = nullptr;   // the control within a scrolled widget; else the widget itself
};

} // namespace libtavo

#include "toolkit/contract/pformcontrol.h"

namespace libtavo {

// Takes `widget` as the control's, shown, of width x height, kept for the rest of the process,
// with `view` (null: the widget itself) as its view.
void adopt(pFormControl &control, GtkWidget *widget, unsigned width, unsigned height,
           GtkWidget *view = nullptr);
// A scrolled widget of width x height around `view`, the scroll bars as the policies ask.
GtkWidget *scrolled(GtkWidget *view, GtkPolicyType horizontal, GtkPolicyType vertical);
// Keeps a text that does not fit from widening its widget beyond the size asked for.
void fit_text(GtkWidget *label);

} // namespace libtavo
