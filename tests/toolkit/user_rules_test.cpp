// user_rules_test.cpp -- the rules that a user's keys and clicks meet, one table per control,
// on every backend through its probe: the question's answers and its default, Tab through the
// controls, and Return with the window's default button.
#include "tests/toolkit/portable.h"
#include "tests/toolkit/probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace libtavo;
using rig::make;

namespace {

// Yes and No over the owner, No the default and the focus, so that a Return pressed in passing
// answers No.
TEST(QuestionRules, YesOrNoOverItsOwnerWithNoTheDefault) {
  Window &owner = make<Window>();
  owner.create(0, 200, 100, "Owner");
  ASSERT_TRUE(rig::show_on_screen(owner));
  const char question[] = "The patch 'файл 変更.kvt' exists already. Replace it?";
  struct Row {
    rig::Reply reply;
    bool answer;
  } rows[] = {{rig::Reply::yes, true}, {rig::Reply::no, false}, {rig::Reply::enter, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(int(row.reply));
    std::unique_ptr<rig::QuestionProbe> user = rig::answer_next_question(row.reply);
    bool answer = toolkit().ask(&owner, "KVT : Create a new patch", question);
    rig::QuestionSeen seen = user->seen();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(seen.title, "KVT : Create a new patch");
    EXPECT_EQ(seen.text, question);
    EXPECT_EQ(seen.owner, owner.handle());
    EXPECT_EQ(seen.default_answer, rig::Answer::no);
    EXPECT_EQ(seen.focused, rig::Answer::no);
  }
  owner.hide();
}

// Tab follows the order of attach, whatever the order of create and the places.
TEST(TabRules, TabFollowsTheOrderOfAttach) {
  Window &window = make<Window>();
  window.create(0, 300, 200, "Tab");
  Button &a = make<Button>(), &b = make<Button>(), &c = make<Button>();
  c.create(0, 50, 20, "c");
  b.create(0, 50, 20, "b");
  a.create(0, 50, 20, "a");
  window.attach(a, 200, 0);
  window.attach(b, 10, 100);
  window.attach(c, 100, 50);
  ASSERT_TRUE(rig::show_on_screen(window));
  ASSERT_TRUE(rig::focus_and_wait(a));
  struct Step {
    const char *name;
    Button &next;
  } steps[] = {{"b", b}, {"c", c}, {"a again", a}};
  for (const Step &step : steps) {
    rig::press_tab(window);
    EXPECT_TRUE(rig::wait_until([&] { return rig::has_keyboard(step.next); })) << step.name;
  }
  window.hide();
}

// A focused push button takes Return; elsewhere, a check box too, the default button does,
// while it can be used; a multi-line edit box keeps it for a new line. The keypad's Enter is
// Return.
TEST(DefaultButtonRules, ReturnPressesTheFocusedButtonElseTheDefaultButton) {
  Window &window = make<Window>();
  window.create(0, 200, 150, "Return");
  Editbox &line = make<Editbox>(), &lines = make<Editbox>();
  Button &start = make<Button>(), &other = make<Button>();
  Checkbox &box = make<Checkbox>();
  line.create(0, 100, 20, "");
  lines.create(Editbox::multiline, 100, 40, "");
  start.create(0, 50, 20, "start");
  other.create(0, 50, 20, "other");
  box.create(0, 50, 20, "box");
  rig::Recorder started, pressed;
  start.on_press = started.slot();
  other.on_press = pressed.slot();
  int y = 0;
  for (FormControl *control : std::vector<FormControl *>{&line, &lines, &start, &other, &box})
    window.attach(*control, 0, (y += 25) - 25);
  window.set_default(start);
  ASSERT_TRUE(rig::show_on_screen(window));
  struct Row {
    const char *where;
    FormControl *focus;
    bool keypad, start_enabled;
    int starts, presses;
    std::string lines_text;
  } rows[] = {
      {"line", &line, false, true, 1, 0, ""},
      {"line, keypad", &line, true, true, 2, 0, ""},
      {"other button", &other, false, true, 2, 1, ""},
      {"check box", &box, false, true, 3, 1, ""},
      {"lines", &lines, false, true, 3, 1, "\n"},
      {"line, start off", &line, false, false, 3, 1, "\n"},
      {"start", &start, false, true, 4, 1, "\n"},
  };
  char text[16];
  for (const Row &row : rows) {
    SCOPED_TRACE(row.where);
    start.enable(row.start_enabled);
    ASSERT_TRUE(rig::focus_and_wait(*row.focus));
    rig::press_return(window, row.keypad);
    EXPECT_EQ(started.calls, row.starts);
    EXPECT_EQ(pressed.calls, row.presses);
    EXPECT_FALSE(box.checked());
    lines.get_text(text, sizeof text);
    EXPECT_EQ(text, row.lines_text);
  }
  window.hide();
}

} // namespace
