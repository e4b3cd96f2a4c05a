// pwidget.cpp -- platform base of every widget.
#include "toolkit/win32/pwidget.h"

#include "toolkit/win32/ptoolkit.h"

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
pWidget::~pWidget() {}

void pWidget::bind(HWND window) {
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
