// pwidget.h -- the platform base of every widget, as every backend implements it: the
// identifier and the registration are portable, showing and the native handle are the
// backend's. A backend's own pwidget.h defines pWidgetNative, the native members it adds, and
// then includes this header.
#pragma once

#include "toolkit/contract/events.h"
#include "toolkit/libtavo.h"

namespace libtavo {

class pWidget : public pWidgetNative {
public:
  Widget &self;
  uint32_t id; // the widget identifier, also the native control and menu command identifier

  // Takes the next identifier and registers `self` with the runtime.
  explicit pWidget(Widget &self);
  pWidget(const pWidget &) = delete;
  pWidget &operator=(const pWidget &) = delete;

  // A plain widget and a menu entry have no window: show does nothing, they count as
  // visible, their handle is null. Windows and controls override these.
  virtual void show(bool state);
  // show(false).
  virtual void hide();
  virtual bool visible();
  // The native window or control; null before create.
  virtual NativeHandle handle();
  // Unregisters the widget: native events that still arrive for its native objects find
  // nothing instead of a destroyed object. The native objects themselves stay.
  virtual ~pWidget();
};

} // namespace libtavo
