// pradiobox.cpp -- a radio button of a group that the program keeps exclusive, on "BUTTON".
#include "toolkit/win32/pradiobox.h"

namespace libtavo {

pRadiobox::pRadiobox(Radiobox &self) : pFormControl(self), self(self) {}

void pRadiobox::create(const orva::array<Radiobox *> &group, unsigned, unsigned width,
                       unsigned height, const char *text) {
  this->group = group;
  // BS_RADIOBUTTON, not the automatic kind: check() alone decides the group's state.
  create_native(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, width,
                height);
  use_default_font();
  // An empty group has no first member (indexing it would invent one).
  if (this->group.size() && this->group[0] == &self) check();
}

void pRadiobox::set_text(const char *text) {
  set_native_text(text);
}

bool pRadiobox::checked() {
  return SendMessageA(hwnd, BM_GETCHECK, 0, 0) != 0;
}

void pRadiobox::check() {
  bool was_checked = checked();
  for (uint32_t i = 0; i < group.size(); i++) {
    Radiobox *member = group[i];
    SendMessageA(member->p.hwnd, BM_SETCHECK, member == &self ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (!was_checked) raise(self.on_press, EventType::Press, 0, self);
}

} // namespace libtavo
