// menus.cpp -- the menu classes' public side and their portable rules: the caption copy, the
// check and radio rules, the first radio member checked once attached. Every native operation
// goes to the platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

#include <cstring>

namespace libtavo {

pMenuControl::pMenuControl(MenuControl &owner) : pWidget(owner), self(owner) {}
pMenuControl::~pMenuControl() {
  delete[] text;
}

void pMenuControl::set_caption(const char *caption) {
  if (!caption) caption = "";
  char *copy = new char[strlen(caption) + 1];
  strcpy(copy, caption);
  delete[] text;
  text = copy;
}

MenuControl::MenuControl() : MenuControl(*new pMenuControl(*this)) {}
MenuControl::MenuControl(pMenuControl &platform) : Widget(platform), p(platform) {
  type = WidgetType::MenuControl;
}
void MenuControl::enable(bool state) {
  if (p.attached) p.enable(state);
}
void MenuControl::disable() {
  enable(false);
}
bool MenuControl::enabled() {
  return !p.attached || p.enabled();
}

pMenuGroup::pMenuGroup(MenuGroup &owner) : pMenuControl(owner), self(owner) {}

MenuGroup::MenuGroup()
    : MenuControl(*new pMenuGroup(*this)), p(static_cast<pMenuGroup &>(MenuControl::p)) {
  type = WidgetType::MenuGroup;
}
void MenuGroup::create(const char *text) {
  p.set_caption(text);
  p.create();
  p.created = true;
}
// The first member of a radio group starts checked, without an event. A group goes into its
// parent once it has a menu of its own.
void MenuGroup::attach(MenuControl &item) {
  if (!p.created) return;
  if (item.type == WidgetType::MenuGroup && !static_cast<MenuGroup &>(item).p.created) return;
  p.attach(item);
  item.p.attached = true;
  if (item.type == WidgetType::MenuRadioItem) {
    MenuRadioItem &radio = static_cast<MenuRadioItem &>(item);
    if (radio.p.checked_on_attach) radio.p.set_checked(true);
  }
}

pMenuItem::pMenuItem(MenuItem &owner) : pMenuControl(owner), self(owner) {}

MenuItem::MenuItem()
    : MenuControl(*new pMenuItem(*this)), p(static_cast<pMenuItem &>(MenuControl::p)) {
  type = WidgetType::MenuItem;
}
void MenuItem::create(const char *text) {
  p.set_caption(text);
}

pMenuCheckItem::pMenuCheckItem(MenuCheckItem &owner) : pMenuControl(owner), self(owner) {}

MenuCheckItem::MenuCheckItem()
    : MenuControl(*new pMenuCheckItem(*this)), p(static_cast<pMenuCheckItem &>(MenuControl::p)) {
  type = WidgetType::MenuCheckItem;
}
void MenuCheckItem::create(const char *text) {
  p.set_caption(text);
}
bool MenuCheckItem::checked() {
  return p.attached && p.checked();
}
// Choosing the entry toggles it through this, so it raises on_press with the new state.
void MenuCheckItem::check(bool state) {
  if (!p.attached) return;
  bool was_checked = p.checked();
  p.set_checked(state);
  if (state != was_checked) raise(on_press, EventType::Press, state, *this);
}
void MenuCheckItem::uncheck() {
  check(false);
}

pMenuRadioItem::pMenuRadioItem(MenuRadioItem &owner) : pMenuControl(owner), self(owner) {}

MenuRadioItem::MenuRadioItem()
    : MenuControl(*new pMenuRadioItem(*this)), p(static_cast<pMenuRadioItem &>(MenuControl::p)) {
  type = WidgetType::MenuRadioItem;
}
void MenuRadioItem::create(const orva::array<MenuRadioItem *> &group, const char *text) {
  p.group = group;
  p.set_caption(text);
  // An empty group has no first member (indexing it would invent one).
  p.checked_on_attach = p.group.size() && p.group[0] == this;
}
bool MenuRadioItem::checked() {
  return p.attached && p.checked();
}
// Members not attached yet are left alone.
void MenuRadioItem::check() {
  if (!p.attached) return;
  bool was_checked = p.checked();
  for (uint32_t i = 0; i < p.group.size(); i++)
    if (p.group[i]->p.attached) p.group[i]->p.set_checked(p.group[i] == this);
  if (!was_checked) raise(on_press, EventType::Press, 0, *this);
}

pMenuSeparator::pMenuSeparator(MenuSeparator &owner) : pMenuControl(owner), self(owner) {}

MenuSeparator::MenuSeparator()
    : MenuControl(*new pMenuSeparator(*this)), p(static_cast<pMenuSeparator &>(MenuControl::p)) {
  type = WidgetType::MenuSeparator;
}

} // namespace libtavo
