// controls.cpp -- the basic controls' public side, which hands every operation to the
// platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

namespace libtavo {

Label::Label() : FormControl(*new pLabel(*this)), p(static_cast<pLabel &>(FormControl::p)) {
  type = WidgetType::Label;
}
void Label::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height, text);
}
void Label::set_text(const char *text) {
  p.set_text(text);
}

Button::Button() : FormControl(*new pButton(*this)), p(static_cast<pButton &>(FormControl::p)) {
  type = WidgetType::Button;
}
void Button::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height, text);
}
void Button::set_text(const char *text) {
  p.set_text(text);
}

Checkbox::Checkbox()
    : FormControl(*new pCheckbox(*this)), p(static_cast<pCheckbox &>(FormControl::p)) {
  type = WidgetType::Checkbox;
}
void Checkbox::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height, text);
}
void Checkbox::set_text(const char *text) {
  p.set_text(text);
}
bool Checkbox::checked() {
  return p.checked();
}
void Checkbox::check(bool state) {
  p.check(state);
}
void Checkbox::uncheck() {
  p.uncheck();
}

Radiobox::Radiobox()
    : FormControl(*new pRadiobox(*this)), p(static_cast<pRadiobox &>(FormControl::p)) {
  type = WidgetType::Radiobox;
}
void Radiobox::create(const orva::array<Radiobox *> &group, unsigned flags, unsigned width,
                      unsigned height, const char *text) {
  p.create(group, flags, width, height, text);
}
void Radiobox::set_text(const char *text) {
  p.set_text(text);
}
bool Radiobox::checked() {
  return p.checked();
}
void Radiobox::check() {
  p.check();
}

Frame::Frame() : FormControl(*new pFrame(*this)), p(static_cast<pFrame &>(FormControl::p)) {
  type = WidgetType::Frame;
}
void Frame::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height, text);
}
void Frame::set_text(const char *text) {
  p.set_text(text);
}

Editbox::Editbox() : FormControl(*new pEditbox(*this)), p(static_cast<pEditbox &>(FormControl::p)) {
  type = WidgetType::Editbox;
}
void Editbox::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height, text);
}
void Editbox::set_text(const char *text) {
  p.set_text(text);
}
unsigned Editbox::get_text(char *buffer, unsigned length) {
  return p.get_text(buffer, length);
}

} // namespace libtavo
