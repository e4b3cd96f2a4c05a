// pmenugroup.cpp -- a drop-down menu or submenu.
#include "toolkit/win32/pmenugroup.h"

namespace libtavo {

void pMenuGroup::create() {
  popup = CreatePopupMenu();
}

void pMenuGroup::attach(MenuControl &item) {
  pMenuControl &entry = item.p;
  switch (item.type) {
  case WidgetType::MenuGroup:
    AppendMenuA(popup, MF_POPUP, UINT_PTR(static_cast<MenuGroup &>(item).p.popup), entry.caption());
    break;
  case WidgetType::MenuItem:
  case WidgetType::MenuCheckItem:
  case WidgetType::MenuRadioItem: AppendMenuA(popup, MF_STRING, entry.id, entry.caption()); break;
  case WidgetType::MenuSeparator: AppendMenuA(popup, MF_SEPARATOR, entry.id, ""); break;
  default: break;
  }
  entry.parent = popup;
}

} // namespace libtavo
