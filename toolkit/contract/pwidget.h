// pwidget.h -- the platform base of every widget, as every backend implements it: the
// identifier and the registration are portable, showing and the native handle are the
// backend's. A backend's own pwidget.h defines pWidgetNative, the native members it adds, and
// then includes this header.
//
// Nothing before create: the portable classes call no hook of a window or control but its
// create before that create has made the native object (created() is true), and no hook of a
// menu entry but a group's create before the entry is attached to a created group. Until then
// the public operations do nothing and the queries answer as for an empty, unchecked, enabled
// control with no selection; a window answers 0 for its size and false for its bars. So no
// backend tests its native objects for null in a hook.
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
  // Portable: whether create has made the native object, that is handle() is not null.
  bool created();
  // Unregisters the widget: native events that still arrive for its native objects find
  // nothing instead of a destroyed object. The native objects themselves stay.
  virtual ~pWidget();
};

} // namespace libtavo
