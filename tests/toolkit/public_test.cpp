// public_test.cpp -- a small window built from the public header alone, the way the program
// builds its windows, shows with its controls.
#include "toolkit/libtavo.h"

#include <gtest/gtest.h>

using namespace libtavo;

namespace {

// The controls are members, so they live exactly as long as the window that shows them.
struct Form : Window {
  Label label;
  Editbox name;
  Button browse;
  Checkbox option;
  Frame frame;
  Radiobox first, second;
  Editbox log;
  Button ok;
  orva::array<Radiobox *> choices;
  int presses = 0;

  void setup() {
    create(Window::center, 300, 220, "Public header only");
    label.create(0, 290, 20, "File name:");
    name.create(0, 200, 24, "");
    browse.create(0, 80, 24, "Browse ...");
    option.create(0, 200, 20, "An option");
    frame.create(0, 290, 50, "Choice");
    // Both members join the group before either is created, so each create call is given the
    // complete group.
    choices.append(&first);
    choices.append(&second);
    first.create(choices, 0, 100, 20, "First");
    second.create(choices, 0, 100, 20, "Second");
    log.create(Editbox::multiline | Editbox::readonly | Editbox::vscroll_on, 290, 50, "one\ntwo");
    ok.create(0, 80, 24, "Ok");
    // Attaching comes last, when the window and every control have been created. Positions are in
    // the window's client area.
    attach(label, 5, 5);
    attach(name, 5, 25);
    attach(browse, 210, 25);
    attach(option, 5, 55);
    attach(frame, 5, 75);
    attach(first, 15, 95);
    attach(second, 150, 95);
    attach(log, 5, 130);
    attach(ok, 215, 190);
    ok.on_press = orva::bind_member(&Form::on_ok, this);
    on_close = orva::bind_member(&Form::on_ok, this);
  }
  // Serves both the Ok button and the window's close event. It only hides the window, so the form
  // and its controls remain usable until the object goes out of scope.
  uintptr_t on_ok(Event) {
    presses++;
    hide();
    return false;
  }
};

TEST(PublicHeader, SmallWindowShowsWithItsControls) {
  // A local object, so the form is destroyed when the test ends, with its controls still attached.
  Form form;
  form.setup();
  form.show(true);
  EXPECT_TRUE(form.visible());
  EXPECT_NE(nullptr, form.handle());
  EXPECT_EQ(300u, form.width());
  EXPECT_EQ(220u, form.height());
  for (FormControl *control :
       {static_cast<FormControl *>(&form.label), static_cast<FormControl *>(&form.name),
        static_cast<FormControl *>(&form.browse), static_cast<FormControl *>(&form.option),
        static_cast<FormControl *>(&form.frame), static_cast<FormControl *>(&form.first),
        static_cast<FormControl *>(&form.second), static_cast<FormControl *>(&form.log),
        static_cast<FormControl *>(&form.ok)}) {
    EXPECT_NE(nullptr, control->handle());
    EXPECT_TRUE(control->visible());
    EXPECT_TRUE(control->enabled());
  }
  // Nothing called check: the first radio button of the group is selected by being set up.
  EXPECT_TRUE(form.first.checked());
  char text[16];
  // The length leaves out the terminating zero, and the line break counts as one character: 3 + 1
  // + 3 = 7.
  EXPECT_EQ(7u, form.log.get_text(text, sizeof text));
  EXPECT_STREQ("one\ntwo", text);
  while (toolkit().pending()) toolkit().run();

  form.ok.disable();
  EXPECT_FALSE(form.ok.enabled());
  form.hide();
  EXPECT_FALSE(form.visible());
}

} // namespace
