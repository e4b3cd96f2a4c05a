// menus.cpp -- the menu classes' public side, which hands every operation to the platform
// object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

namespace libtavo {

MenuControl::MenuControl() : MenuControl(*new pMenuControl(*this)) {}
MenuControl::MenuControl(pMenuControl &p) : Widget(p), p(p) {
  type = WidgetType::MenuControl;
}
void MenuControl::enable(bool state) {
  p.enable(state);
}
void MenuControl::disable() {
  p.disable();
}
bool MenuControl::enabled() {
  return p.enabled();
}

MenuGroup::MenuGroup()
    : MenuControl(*new pMenuGroup(*this)), p(static_cast<pMenuGroup &>(MenuControl::p)) {
  type = WidgetType::MenuGroup;
}
void MenuGroup::create(const char *text) {
  p.create(text);
}
void MenuGroup::attach(MenuControl &item) {
  p.attach(item);
}

MenuItem::MenuItem()
    : MenuControl(*new pMenuItem(*this)), p(static_cast<pMenuItem &>(MenuControl::p)) {
  type = WidgetType::MenuItem;
}
void MenuItem::create(const char *text) {
  p.create(text);
}

MenuCheckItem::MenuCheckItem()
    : MenuControl(*new pMenuCheckItem(*this)), p(static_cast<pMenuCheckItem &>(MenuControl::p)) {
  type = WidgetType::MenuCheckItem;
}
void MenuCheckItem::create(const char *text) {
  p.create(text);
}
bool MenuCheckItem::checked() {
  return p.checked();
}
void MenuCheckItem::check(bool state) {
  p.check(state);
}
void MenuCheckItem::uncheck() {
  p.uncheck();
}

MenuRadioItem::MenuRadioItem()
    : MenuControl(*new pMenuRadioItem(*this)), p(static_cast<pMenuRadioItem &>(MenuControl::p)) {
  type = WidgetType::MenuRadioItem;
}
void MenuRadioItem::create(const orva::array<MenuRadioItem *> &group, const char *text) {
  p.create(group, text);
}
bool MenuRadioItem::checked() {
  return p.checked();
}
void MenuRadioItem::check() {
  p.check();
}

MenuSeparator::MenuSeparator()
    : MenuControl(*new pMenuSeparator(*this)), p(static_cast<pMenuSeparator &>(MenuControl::p)) {
  type = WidgetType::MenuSeparator;
}

} // namespace libtavo
