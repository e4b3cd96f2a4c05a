// pcombobox.h -- a drop-down list, as every backend implements it. A backend's own
// pcombobox.h defines pComboboxNative, the native members it adds, and then includes this
// header.
#pragma once

namespace libtavo {

class pCombobox : public pFormControl, public pComboboxNative {
public:
  Combobox &self;
  int selection = 0; // last set by the program or last reported to on_change

  explicit pCombobox(Combobox &self);

  // Hooks.
  // Makes the native drop-down list, width wide and height high when closed, with no entries.
  // The user's choice of an entry is reported with report_change.
  void create(unsigned width, unsigned height);
  // Appends an entry; the selection stays.
  void add_item(const char *text);
  // The number of entries.
  unsigned count();
  // Selects entry `index`, none when it names no entry; raises nothing.
  void set_selection(int index);
  // The selected entry, -1 when none.
  int get_selection();
  // Removes every entry.
  void reset();
};

} // namespace libtavo
