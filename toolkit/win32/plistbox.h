// plistbox.h -- a report-style list view with columns.
#pragma once

#include "toolkit/win32/pformcontrol.h"

namespace libtavo {

class pListbox : public pFormControl {
public:
  Listbox &self;
  unsigned column_count = 0;

  explicit pListbox(Listbox &self);
  void create(unsigned flags, unsigned width, unsigned height, const char *header,
              const char *text);
  void autosize_columns();
  void set_column_width(unsigned column, unsigned width);
  void add_item(const char *text);
  void set_item(unsigned index, const char *text);
  int get_selection();
  void set_selection(int index);
  void reset();
};

} // namespace libtavo
