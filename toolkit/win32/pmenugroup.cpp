// pmenugroup.cpp -- a drop-down menu or submenu, and the window's menu bar that holds groups.
#include "toolkit/win32/pmenugroup.h"

#include "toolkit/win32/pmenuradioitem.h"
#include "toolkit/win32/pwindow.h"

namespace libtavo {

pMenuGroup::pMenuGroup(MenuGroup &self) : pMenuControl(self), self(self) {}

void pMenuGroup::create(const char *text) {
  popup = CreatePopupMenu();
  set_caption(text);
}

void pMenuGroup::attach(MenuControl &item) {
  pMenuControl &entry = item.p;
  switch (item.type) {
  case WidgetType::MenuGroup:
    AppendMenuA(popup, MF_POPUP, UINT_PTR(static_cast<MenuGroup &>(item).p.popup), entry.caption());
    break;
  case WidgetType::MenuItem:
  case WidgetType::MenuCheckItem:
  case WidgetType::MenuRadioItem:
    AppendMenuA(popup, MF_STRING, entry.id, entry.caption());
    // The first member of a radio group starts checked, without an event.
    if (item.type == WidgetType::MenuRadioItem &&
        static_cast<MenuRadioItem &>(item).p.checked_on_attach)
      CheckMenuItem(popup, entry.id, MF_BYCOMMAND | MF_CHECKED);
    break;
  case WidgetType::MenuSeparator: AppendMenuA(popup, MF_SEPARATOR, entry.id, ""); break;
  default: break;
  }
  entry.parent = popup;
}

void pWindow::attach(MenuGroup &group) {
  AppendMenuA(menubar, MF_POPUP, UINT_PTR(group.p.popup), group.p.caption());
  if (!menu.visible()) {
    menu.show(true);
    return;
  }
  // A bar already on screen shows a new entry only once it is drawn again, and the entry may
  // take it onto another line: the window is sized anew around the client area asked for.
  DrawMenuBar(hwnd);
  resize(width, height);
}

// The twin carries the same bar, so that the re-applied client size accounts for it.
void pWindow::Menu::show(bool state) {
  HMENU bar = state ? window->menubar : nullptr;
  SetMenu(window->hwnd, bar);
  SetMenu(window->twin, bar);
  window->resize(window->width, window->height);
}

void pWindow::Menu::hide() {
  show(false);
}

bool pWindow::Menu::visible() {
  return GetMenu(window->hwnd) != nullptr;
}

} // namespace libtavo
