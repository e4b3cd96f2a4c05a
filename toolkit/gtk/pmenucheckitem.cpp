// pmenucheckitem.cpp -- a menu entry with a check mark: a GtkCheckMenuItem.
#include "toolkit/gtk/pmenucheckitem.h"

namespace libtavo {

bool pMenuCheckItem::checked() {
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
}

void pMenuCheckItem::set_checked(bool state) {
  Quiet quiet(item, *this);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), state);
}

} // namespace libtavo
