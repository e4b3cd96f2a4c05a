// pformcontrol.h -- platform base of every control that sits in a window's client area.
#pragma once

#include "toolkit/win32/pwidget.h"

namespace libtavo {

class pFormControl : public pWidget {
public:
  FormControl &self;
  HWND hwnd = nullptr; // null until create

  explicit pFormControl(FormControl &self);

  void show(bool state) override;
  void hide() override;
  bool visible() override;
  HWND handle() override;
  ~pFormControl() override;
  virtual void resize(unsigned width, unsigned height);

  void enable(bool state);
  void disable();
  bool enabled();
  void focus();

  // Makes the native control at (0, 0) as a child of the runtime's hidden default parent, with
  // the widget identifier as its child identifier, and keeps its handle.
  void create_native(DWORD extended_style, const char *native_class, const char *text, DWORD style,
                     unsigned width, unsigned height);
  // Gives the control the runtime's default font.
  void use_default_font();
  // Sets the control's native text; null is taken as empty.
  void set_native_text(const char *text);
};

} // namespace libtavo
