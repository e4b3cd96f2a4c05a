// pmenuradioitem.cpp -- a menu entry of an exclusive group: a GtkCheckMenuItem drawn as a radio
// item.
#include "toolkit/gtk/pmenuradioitem.h"

namespace libtavo {

bool pMenuRadioItem::checked() {
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
}

void pMenuRadioItem::set_checked(bool state) {
  Quiet quiet(item, *this);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), state);
}

} // namespace libtavo
