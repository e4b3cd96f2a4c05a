// peditbox.h -- a single- or multi-line text field, as every backend implements it. Texts
// reach the hooks with bare "\n" line ends and no "\r". A backend's own peditbox.h defines
// pEditboxNative, the native members it adds, and then includes this header.
#pragma once

namespace libtavo {

class pEditbox : public pFormControl, public pEditboxNative {
public:
  Editbox &self;

  explicit pEditbox(Editbox &self);

  // Hooks.
  // Makes the native field of width x height, empty, as the Editbox flags ask.
  void create(unsigned flags, unsigned width, unsigned height);
  // Replaces the text; "\n" breaks the line.
  void set_text(const char *text);
  // Copies the text as the field holds it into `buffer`, cut to at most length - 1 bytes and
  // NUL-terminated; length is at least 1.
  void get_text(char *buffer, unsigned length);
};

} // namespace libtavo
