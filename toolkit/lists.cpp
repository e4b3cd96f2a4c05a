// lists.cpp -- the list and value controls' public side and their portable rules: fields split
// at "\t" and rows at "\n", the first combo box entry selected, the clamps of the meter and the
// slider, the canvas's picture memory. Every native operation goes to the platform object.
#include "toolkit/libtavo.h"
#include "toolkit/platform.h"

#include <new>

namespace libtavo {

namespace {

// The "\t"-separated fields of a row or header text; null is taken as empty.
void split_fields(orva::lstring &fields, const char *text) {
  orva::split(fields, "\t", text ? text : "");
}

} // namespace

pListbox::pListbox(Listbox &owner) : pFormControl(owner), self(owner) {}

Listbox::Listbox() : FormControl(*new pListbox(*this)), p(static_cast<pListbox &>(FormControl::p)) {
  type = WidgetType::Listbox;
}
// An empty header gives one column with an empty title; a text that ends in "\n" gives a last
// row with an empty first cell.
void Listbox::create(unsigned flags, unsigned width, unsigned height, const char *heading,
                     const char *text) {
  orva::lstring titles;
  split_fields(titles, heading);
  p.column_count = titles.size();
  p.create(flags, width, height, titles);
  if (!p.created()) return;
  if (text && *text) {
    orva::lstring rows;
    orva::split(rows, "\n", text);
    for (uint32_t i = 0; i < rows.size(); i++) add_item(rows[i]);
  }
  autosize_columns();
}
void Listbox::autosize_columns() {
  if (p.created()) p.autosize_columns();
}
void Listbox::set_column_width(unsigned column, unsigned width) {
  if (p.created() && column < p.column_count) p.set_column_width(column, width);
}
void Listbox::add_item(const char *text) {
  if (!p.created()) return;
  orva::lstring fields;
  split_fields(fields, text);
  p.add_row(fields);
}
void Listbox::set_item(unsigned index, const char *text) {
  if (!p.created()) return;
  orva::lstring fields;
  split_fields(fields, text);
  p.set_row(index, fields);
}
int Listbox::get_selection() {
  return p.created() ? p.get_selection() : -1;
}
void Listbox::set_selection(int index) {
  if (p.created()) p.set_selection(index);
}
void Listbox::reset() {
  if (p.created()) p.reset();
}

pCombobox::pCombobox(Combobox &owner) : pFormControl(owner), self(owner) {}

Combobox::Combobox()
    : FormControl(*new pCombobox(*this)), p(static_cast<pCombobox &>(FormControl::p)) {
  type = WidgetType::Combobox;
}
void Combobox::create(unsigned, unsigned width, unsigned height, const char *) {
  p.create(width, height);
}
// The first entry of an empty list becomes the selection, without an event.
void Combobox::add_item(const char *text) {
  if (!p.created()) return;
  p.add_item(text ? text : "");
  if (p.count() == 1) set_selection(0);
}
void Combobox::set_selection(int index) {
  if (!p.created()) return;
  p.selection = index;
  p.set_selection(index);
}
int Combobox::get_selection() {
  return p.created() ? p.get_selection() : -1;
}
void Combobox::reset() {
  if (p.created()) p.reset();
}

pProgressbar::pProgressbar(Progressbar &owner) : pFormControl(owner), self(owner) {}

Progressbar::Progressbar()
    : FormControl(*new pProgressbar(*this)), p(static_cast<pProgressbar &>(FormControl::p)) {
  type = WidgetType::Progressbar;
}
void Progressbar::create(unsigned, unsigned width, unsigned height) {
  p.create(width, height);
}
void Progressbar::set_progress(unsigned value) {
  if (p.created()) p.set_progress(orva::min(value, 100u));
}
unsigned Progressbar::get_progress() {
  return p.created() ? orva::min(p.get_progress(), 100u) : 0;
}

pSlider::pSlider(Slider &owner) : pFormControl(owner), self(owner) {}

Slider::Slider() : FormControl(*new pSlider(*this)), p(static_cast<pSlider &>(FormControl::p)) {
  type = WidgetType::Slider;
}
// A length of 0 is taken as 1: the slider then has the one position 0.
void Slider::create(unsigned flags, unsigned width, unsigned height, unsigned length) {
  p.create(flags & vertical, width, height, length ? length : 1);
}
// Where the thumb really is, beyond the range at its nearest end, is remembered: a later move
// of the user that leaves it there is then no change.
void Slider::set_position(unsigned position) {
  if (!p.created()) return;
  p.set_position(position);
  p.position = p.get_position();
}
unsigned Slider::get_position() {
  return p.created() ? p.get_position() : 0;
}

pCanvas::pCanvas(Canvas &owner) : pFormControl(owner), self(owner) {}

pCanvas::~pCanvas() {
  delete[] buffer;
}

void pCanvas::resize(unsigned new_width, unsigned new_height) {
  delete[] buffer;
  buffer = nullptr;
  pitch = width = height = 0;
  // A picture whose bytes do not fit a signed 32-bit count could not be addressed by the
  // native drawing calls: such a size, like memory that cannot be had, leaves the canvas
  // without a picture, and it shows black.
  uint64_t bytes = uint64_t(new_width) * 4 * new_height;
  if (bytes && bytes <= INT32_MAX) {
    buffer = new (std::nothrow) uint32_t[size_t(new_width) * new_height](); // zero: black
    if (buffer) {
      pitch = new_width * 4;
      width = new_width;
      height = new_height;
    }
  }
  pFormControl::resize(new_width, new_height);
  redraw(); // a resize to the same size changes nothing on screen by itself
}

Canvas::Canvas() : FormControl(*new pCanvas(*this)), p(static_cast<pCanvas &>(FormControl::p)) {
  type = WidgetType::Canvas;
}
void Canvas::create(unsigned, unsigned width, unsigned height) {
  p.create(width, height);
  resize(width, height);
}
void Canvas::resize(unsigned width, unsigned height) {
  if (p.created()) p.resize(width, height);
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
  if (p.created()) p.redraw();
}

} // namespace libtavo
