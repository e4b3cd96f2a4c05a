// pwidget.h -- platform base of every widget: its identifier, registration and native binding.
#pragma once

#include "toolkit/libtavo.h"
#include "toolkit/win32/native.h"

namespace libtavo {

class pWidget {
public:
  Widget &self;
  uint32_t id;            // native control identifier and menu command identifier
  HWND binding = nullptr; // the native window bound to this object, if any

  // Takes the next identifier and registers `self` with the runtime.
  explicit pWidget(Widget &self);
  pWidget(const pWidget &) = delete;
  pWidget &operator=(const pWidget &) = delete;

  virtual void show(bool state);
  virtual void hide();
  virtual bool visible();
  virtual HWND handle();
  // Unregisters the widget and unbinds its native window, which stays: messages that still
  // arrive for either find nothing instead of a destroyed object.
  virtual ~pWidget();

  // Binds this object to a native window of the toolkit's class, so that the window procedure
  // raises this widget's events for it.
  void bind(HWND window);
  // The object bound to `window`, or null.
  static pWidget *bound(HWND window);
};

// Calls `slot` with an event from `sender` when the slot is bound; returns the handler's result,
// 0 when there is none.
uintptr_t raise(const Slot &slot, EventType type, uint32_t param, Widget &sender);

} // namespace libtavo
