// lists.cpp -- the list and value controls' public side, which hands every operation to the
// platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

namespace libtavo {

Listbox::Listbox() : FormControl(*new pListbox(*this)), p(static_cast<pListbox &>(FormControl::p)) {
  type = WidgetType::Listbox;
}
void Listbox::create(unsigned flags, unsigned width, unsigned height, const char *header,
                     const char *text) {
  p.create(flags, width, height, header, text);
}
void Listbox::autosize_columns() {
  p.autosize_columns();
}
void Listbox::set_column_width(unsigned column, unsigned width) {
  p.set_column_width(column, width);
}
void Listbox::add_item(const char *text) {
  p.add_item(text);
}
void Listbox::set_item(unsigned index, const char *text) {
  p.set_item(index, text);
}
int Listbox::get_selection() {
  return p.get_selection();
}
void Listbox::set_selection(int index) {
  p.set_selection(index);
}
void Listbox::reset() {
  p.reset();
}

Combobox::Combobox()
    : FormControl(*new pCombobox(*this)), p(static_cast<pCombobox &>(FormControl::p)) {
  type = WidgetType::Combobox;
}
void Combobox::create(unsigned flags, unsigned width, unsigned height, const char *text) {
  p.create(flags, width, height, text);
}
void Combobox::add_item(const char *text) {
  p.add_item(text);
}
void Combobox::set_selection(int index) {
  p.set_selection(index);
}
int Combobox::get_selection() {
  return p.get_selection();
}
void Combobox::reset() {
  p.reset();
}

Progressbar::Progressbar()
    : FormControl(*new pProgressbar(*this)), p(static_cast<pProgressbar &>(FormControl::p)) {
  type = WidgetType::Progressbar;
}
void Progressbar::create(unsigned flags, unsigned width, unsigned height) {
  p.create(flags, width, height);
}
void Progressbar::set_progress(unsigned value) {
  p.set_progress(value);
}
unsigned Progressbar::get_progress() {
  return p.get_progress();
}

Slider::Slider() : FormControl(*new pSlider(*this)), p(static_cast<pSlider &>(FormControl::p)) {
  type = WidgetType::Slider;
}
void Slider::create(unsigned flags, unsigned width, unsigned height, unsigned length) {
  p.create(flags, width, height, length);
}
void Slider::set_position(unsigned position) {
  p.set_position(position);
}
unsigned Slider::get_position() {
  return p.get_position();
}

Canvas::Canvas() : FormControl(*new pCanvas(*this)), p(static_cast<pCanvas &>(FormControl::p)) {
  type = WidgetType::Canvas;
}
void Canvas::create(unsigned flags, unsigned width, unsigned height) {
  p.create(flags, width, height);
}
void Canvas::resize(unsigned width, unsigned height) {
  p.resize(width, height);
}
uint32_t *Canvas::buffer() {
  return p.buffer;
}
unsigned Canvas::pitch() {
  return p.pitch;
}
unsigned Canvas::width() {
  return p.width;
}
unsigned Canvas::height() {
  return p.height;
}
void Canvas::redraw() {
  p.redraw();
}

} // namespace libtavo
