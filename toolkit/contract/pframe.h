// pframe.h -- a group box, as every backend implements it. A backend's own pframe.h defines
// pFrameNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pFrame : public pFormControl, public pFrameNative {
public:
  Frame &self;

  explicit pFrame(Frame &self);

  // Hooks.
  // Makes the native group box, whose text is its title of width x height showing `text`.
  void create(unsigned width, unsigned height, const char *text);
  void set_text(const char *text);
};

} // namespace libtavo
