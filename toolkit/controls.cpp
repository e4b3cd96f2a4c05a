// controls.cpp -- the basic controls' public side and their portable rules: texts taken as
// empty when null, the check and radio rules, the edit box's line ends. Every native operation
// goes to the platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

#include <cstring>

namespace libtavo {

namespace {

const char *text_or_empty(const char *text) {
  return text ? text : "";
}

} // namespace

pLabel::pLabel(Label &owner) : pFormControl(owner), self(owner) {}

Label::Label() : FormControl(*new pLabel(*this)), p(static_cast<pLabel &>(FormControl::p)) {
  type = WidgetType::Label;
}
void Label::create(unsigned, unsigned width, unsigned height, const char *text) {
  p.create(width, height, text_or_empty(text));
}
void Label::set_text(const char *text) {
  if (p.created()) p.set_text(text_or_empty(text));
}

pButton::pButton(Button &owner) : pFormControl(owner), self(owner) {}

Button::Button() : FormControl(*new pButton(*this)), p(static_cast<pButton &>(FormControl::p)) {
  type = WidgetType::Button;
}
void Button::create(unsigned, unsigned width, unsigned height, const char *text) {
  p.create(width, height, text_or_empty(text));
}
void Button::set_text(const char *text) {
  if (p.created()) p.set_text(text_or_empty(text));
}

pCheckbox::pCheckbox(Checkbox &owner) : pFormControl(owner), self(owner) {}

Checkbox::Checkbox()
    : FormControl(*new pCheckbox(*this)), p(static_cast<pCheckbox &>(FormControl::p)) {
  type = WidgetType::Checkbox;
}
void Checkbox::create(unsigned, unsigned width, unsigned height, const char *text) {
  p.create(width, height, text_or_empty(text));
}
void Checkbox::set_text(const char *text) {
  if (p.created()) p.set_text(text_or_empty(text));
}
bool Checkbox::checked() {
  return p.created() && p.checked();
}
// A click toggles the box through this, so it raises on_press with the new state.
void Checkbox::check(bool state) {
  if (!p.created()) return;
  bool was_checked = p.checked();
  p.set_checked(state);
  if (state != was_checked) raise(on_press, EventType::Press, state, *this);
}
void Checkbox::uncheck() {
  check(false);
}

pRadiobox::pRadiobox(Radiobox &owner) : pFormControl(owner), self(owner) {}

Radiobox::Radiobox()
    : FormControl(*new pRadiobox(*this)), p(static_cast<pRadiobox &>(FormControl::p)) {
  type = WidgetType::Radiobox;
}
void Radiobox::create(const orva::array<Radiobox *> &group, unsigned, unsigned width,
                      unsigned height, const char *text) {
  p.group = group;
  p.create(width, height, text_or_empty(text));
  if (!p.created()) return;
  // An empty group has no first member (indexing it would invent one).
  if (p.group.size() && p.group[0] == this) check();
}
void Radiobox::set_text(const char *text) {
  if (p.created()) p.set_text(text_or_empty(text));
}
bool Radiobox::checked() {
  return p.created() && p.checked();
}
// Each member knows the group as it was at its own create; members not created yet are left
// alone.
void Radiobox::check() {
  if (!p.created()) return;
  bool was_checked = p.checked();
  for (uint32_t i = 0; i < p.group.size(); i++)
    if (p.group[i]->p.created()) p.group[i]->p.set_checked(p.group[i] == this);
  if (!was_checked) raise(on_press, EventType::Press, 0, *this);
}

pFrame::pFrame(Frame &owner) : pFormControl(owner), self(owner) {}

Frame::Frame() : FormControl(*new pFrame(*this)), p(static_cast<pFrame &>(FormControl::p)) {
  type = WidgetType::Frame;
}
void Frame::create(unsigned, unsigned width, unsigned height, const char *text) {
  p.create(width, height, text_or_empty(text));
}
void Frame::set_text(const char *text) {
  if (p.created()) p.set_text(text_or_empty(text));
}

pEditbox::pEditbox(Editbox &owner) : pFormControl(owner), self(owner) {}

Editbox::Editbox() : FormControl(*new pEditbox(*this)), p(static_cast<pEditbox &>(FormControl::p)) {
  type = WidgetType::Editbox;
}
void Editbox::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height);
  set_text(text);
}
// Stray "\r" are dropped, so that "\r\n" and "\n\r" do not double up: every line ends in a bare
// "\n" on its way in.
void Editbox::set_text(const char *text) {
  if (!p.created()) return;
  orva::string lines(text_or_empty(text));
  lines.replace("\r", "");
  p.set_text(lines);
}
// The native text is cut first, then its "\r" are dropped: the result is never longer.
unsigned Editbox::get_text(char *buffer, unsigned length) {
  // No room even for the terminator: the buffer is left alone.
  if (!buffer || !length) return 0;
  buffer[0] = 0;
  // Before create there is no text.
  if (!p.created()) return 0;
  p.get_text(buffer, length);
  orva::string text(buffer);
  text.replace("\r", "");
  orva::copy_bounded(buffer, text, length);
  return unsigned(strlen(buffer));
}

} // namespace libtavo
