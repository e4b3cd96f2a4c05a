// plistbox.h -- a single-selection list with columns, as every backend implements it. The
// portable rules split texts into fields; the hooks take them whole. A backend's own
// plistbox.h defines pListboxNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pListbox : public pFormControl, public pListboxNative {
public:
  Listbox &self;
  unsigned column_count = 0; // the number of columns made by create

  explicit pListbox(Listbox &self);

  // Hooks.
  // Makes the native list of width x height, with no rows and one column per title, left
  // aligned; the titles show when `flags` has Listbox::header, and Listbox::hscroll_on and
  // vscroll_on ask for scroll bars. A row that becomes both focused and selected is reported
  // with report_change, whether the user or set_selection chose it; an activated row (double
  // click or Enter) with report_activate.
  void create(unsigned flags, unsigned width, unsigned height, const orva::lstring &titles);
  // Sizes every column to fit its title and its cells.
  void autosize_columns();
  void set_column_width(unsigned column, unsigned width);
  // Appends a row: field i fills column i; fields beyond the columns are not shown, columns
  // beyond the fields stay empty.
  void add_row(const orva::lstring &fields);
  // Writes field i into column i of row `index`; the other cells keep their text.
  void set_row(unsigned index, const orva::lstring &fields);
  // The selected row, -1 when none.
  int get_selection();
  // Makes row `index` focused and selected and no other; none when it names no row.
  void set_selection(int index);
  // Removes every row; the columns and their widths stay.
  void reset();
};

} // namespace libtavo
