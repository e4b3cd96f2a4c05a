// pcombobox.cpp -- a drop-down list. (Not built yet: every operation does nothing.)
#include "toolkit/win32/pcombobox.h"

namespace libtavo {

pCombobox::pCombobox(Combobox &self) : pFormControl(self), self(self) {}

void pCombobox::create(unsigned, unsigned, unsigned, const char *) {}
void pCombobox::add_item(const char *) {}
void pCombobox::set_selection(int index) {
  selection = index;
}
int pCombobox::get_selection() {
  return -1;
}
void pCombobox::reset() {}

} // namespace libtavo
