// pwidget.cpp -- the GTK part of every widget's platform class: native signals find their widget
// by its identifier.
#include "toolkit/gtk/pwidget.h"

#include "toolkit/gtk/ptoolkit.h"

namespace libtavo {

gpointer signal_data(pWidget &widget) {
  return GUINT_TO_POINTER(widget.id);
}

Widget *widget_of(gpointer data) {
  return toolkit().p->find_widget(GPOINTER_TO_UINT(data));
}

Quiet::Quiet(gpointer blocked, pWidget &widget) : instance(blocked), data(signal_data(widget)) {
  if (instance)
    g_signal_handlers_block_matched(instance, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
}

Quiet::~Quiet() {
  if (instance)
    g_signal_handlers_unblock_matched(instance, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
}

} // namespace libtavo
