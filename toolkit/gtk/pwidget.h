// pwidget.h -- the GTK part of every widget's platform class: nothing native of its own, and the
// helpers through which native signals find their widget.
#pragma once

#include "toolkit/gtk/native.h"
#include "toolkit/libtavo.h"

namespace libtavo {

struct pWidgetNative {};

} // namespace libtavo

#include "toolkit/contract/pwidget.h"

namespace libtavo {

// What the toolkit's signal handlers of `widget` receive as their data: its identifier, so that
// a signal arriving once the widget is gone finds nothing instead of a destroyed object.
gpointer signal_data(pWidget &widget);
// The registered widget that a signal's data names, or null.
Widget *widget_of(gpointer data);

// While it lives, the toolkit's signal handlers on `instance` for `widget` are blocked: a change
// that the program makes is not reported as the user's.
class Quiet {
public:
  Quiet(gpointer instance, pWidget &widget);
  ~Quiet();
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;

private:
  gpointer instance;
  gpointer data;
};

} // namespace libtavo
