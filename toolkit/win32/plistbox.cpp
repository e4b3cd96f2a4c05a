// plistbox.cpp -- a report-style list view with columns. (Not built yet: every operation does
// nothing.)
#include "toolkit/win32/plistbox.h"

namespace libtavo {

pListbox::pListbox(Listbox &self) : pFormControl(self), self(self) {}

void pListbox::create(unsigned, unsigned, unsigned, const char *, const char *) {}
void pListbox::autosize_columns() {}
void pListbox::set_column_width(unsigned, unsigned) {}
void pListbox::add_item(const char *) {}
void pListbox::set_item(unsigned, const char *) {}
int pListbox::get_selection() {
  return -1;
}
void pListbox::set_selection(int) {}
void pListbox::reset() {}

} // namespace libtavo
