// pmenuradioitem.cpp -- a menu entry of a group of which exactly one is checked.
#include "toolkit/win32/pmenuradioitem.h"

namespace libtavo {

pMenuRadioItem::pMenuRadioItem(MenuRadioItem &self) : pMenuControl(self), self(self) {}

void pMenuRadioItem::create(const orva::array<MenuRadioItem *> &group, const char *text) {
  this->group = group;
  set_caption(text);
  // An empty group has no first member (indexing it would invent one).
  checked_on_attach = this->group.size() && this->group[0] == &self;
}

bool pMenuRadioItem::checked() {
  return state() & MFS_CHECKED;
}

// Every member sits in this item's menu, so the marks are set there by identifier.
void pMenuRadioItem::check() {
  bool was_checked = checked();
  for (uint32_t i = 0; i < group.size(); i++) {
    MenuRadioItem *member = group[i];
    CheckMenuItem(parent, member->p.id,
                  MF_BYCOMMAND | (member == &self ? MF_CHECKED : MF_UNCHECKED));
  }
  if (!was_checked) raise(self.on_press, EventType::Press, 0, self);
}

} // namespace libtavo
