// pwidget.cpp -- platform base of every widget.
#include "toolkit/win32/pwidget.h"

#include "toolkit/win32/ptoolkit.h"

#include <cstring>

namespace libtavo {

pWidget::pWidget(Widget &self) : self(self), id(pToolkit::next_id++) {
  orva::array<Widget *> &widgets = toolkit().p->widgets;
  widgets[widgets.size()] = &self;
}

void pWidget::show(bool) {}
void pWidget::hide() {}
bool pWidget::visible() {
  return true;
}
HWND pWidget::handle() {
  return nullptr;
}
pWidget::~pWidget() {
  if (binding && bound(binding) == this) SetWindowLongPtrA(binding, GWLP_USERDATA, 0);
  orva::array<Widget *> &widgets = toolkit().p->widgets;
  uint32_t count = widgets.size();
  for (uint32_t i = 0; i < count; i++) {
    if (widgets[i] != &self) continue;
    memmove(&widgets[i], &widgets[i] + 1, (count - i - 1) * sizeof(Widget *));
    widgets.resize(count - 1);
    break;
  }
}

void pWidget::bind(HWND window) {
  binding = window;
  SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(this));
}

pWidget *pWidget::bound(HWND window) {
  return reinterpret_cast<pWidget *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

uintptr_t raise(const Slot &slot, EventType type, uint32_t param, Widget &sender) {
  if (!slot) return 0;
  return slot(Event{type, param, &sender});
}

} // namespace libtavo
