// pmenucheckitem.cpp -- a menu entry with a check mark that choosing it toggles.
#include "toolkit/win32/pmenucheckitem.h"

namespace libtavo {

pMenuCheckItem::pMenuCheckItem(MenuCheckItem &self) : pMenuControl(self), self(self) {}

void pMenuCheckItem::create(const char *text) {
  set_caption(text);
}

bool pMenuCheckItem::checked() {
  return state() & MFS_CHECKED;
}

void pMenuCheckItem::check(bool state) {
  bool was_checked = checked();
  CheckMenuItem(parent, id, MF_BYCOMMAND | (state ? MF_CHECKED : MF_UNCHECKED));
  if (state != was_checked) raise(self.on_press, EventType::Press, state, self);
}

void pMenuCheckItem::uncheck() {
  check(false);
}

} // namespace libtavo
