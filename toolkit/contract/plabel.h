// plabel.h -- a static text, as every backend implements it. A backend's own plabel.h defines
// pLabelNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pLabel : public pFormControl, public pLabelNative {
public:
  Label &self;

  explicit pLabel(Label &self);

  // Hooks.
  // Makes the native static text of width x height showing `text`.
  void create(unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

} // namespace libtavo
