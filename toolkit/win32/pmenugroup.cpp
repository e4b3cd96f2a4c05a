// pmenugroup.cpp -- a drop-down menu or submenu, and the window's menu bar that holds groups.
#include "toolkit/win32/pmenugroup.h"

#include "toolkit/win32/pwindow.h"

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

void pWindow::attach(MenuGroup &group) {
  AppendMenuA(menubar, MF_POPUP, UINT_PTR(group.p.popup), group.p.caption());
  // A bar already on screen shows a new entry only once it is drawn again, and the entry may
  // take it onto another line: the window is sized anew around the client area asked for.
  if (menu_visible())
    DrawMenuBar(hwnd);
  else
    show_menu(true);
  resize();
}

// The twin carries the same bar, so that the client size applied next accounts for it.
void pWindow::show_menu(bool state) {
  HMENU bar = state ? menubar : nullptr;
  SetMenu(hwnd, bar);
  SetMenu(twin, bar);
}

bool pWindow::menu_visible() {
  return GetMenu(hwnd) != nullptr;
}

} // namespace libtavo
