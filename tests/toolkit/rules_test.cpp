// rules_test.cpp -- the toolkit's portable rules through the public header alone, on every
// backend: events raised only for changes, exclusive groups, texts in and out, the first combo
// box entry, the clamps, the canvas's picture, the menus' marks, the window's size.
#include "tests/toolkit/portable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace libtavo;
using rig::make;

namespace {

// One window, never shown, that controls and menus of these tests are attached to: the rules
// hold on or off the screen, and a window left on screen would queue events for later tests.
Window &window() {
  static Window &hidden = []() -> Window & {
    Window &w = make<Window>();
    w.create(0, 400, 300, "rules");
    return w;
  }();
  return hidden;
}

TEST(CheckboxRules, CheckRaisesOnlyOnChangeWithTheNewState) {
  Checkbox &box = make<Checkbox>();
  rig::Recorder pressed;
  box.on_press = pressed.slot();
  box.create(0, 80, 20, "Check");
  EXPECT_FALSE(box.checked());
  struct Row {
    std::function<void()> act;
    bool checked;
    int calls;
    uint32_t param;
  } rows[] = {
      {[&] { box.check(true); }, true, 1, 1},
      {[&] { box.check(true); }, true, 1, 1}, // already checked: nothing
      {[&] { box.uncheck(); }, false, 2, 0},
      {[&] { box.check(false); }, false, 2, 0},
  };
  for (Row &row : rows) {
    row.act();
    EXPECT_EQ(box.checked(), row.checked);
    EXPECT_EQ(pressed.calls, row.calls);
    EXPECT_EQ(pressed.last.param, row.param);
  }
  EXPECT_EQ(pressed.last.type, EventType::Press);
  EXPECT_EQ(pressed.last.widget, static_cast<Widget *>(&box));
}

TEST(RadioboxRules, GroupKeepsExactlyOneCheckedAndRaisesOncePerNewMember) {
  Radiobox &first = make<Radiobox>(), &second = make<Radiobox>(), &third = make<Radiobox>();
  Radiobox &late = make<Radiobox>();
  rig::Recorder on_first, on_second;
  first.on_press = on_first.slot(); // assigned before create: runs during it
  orva::array<Radiobox *> group;
  group.append(&first);
  group.append(&second);
  group.append(&third);
  first.create(group, 0, 80, 20, "One");
  second.create(group, 0, 80, 20, "Two");
  third.create(group, 0, 80, 20, "Three");
  group.append(&late); // after the others copied the group
  late.create(group, 0, 80, 20, "Late");
  auto marks = [&] {
    std::string shown;
    for (Radiobox *box : {&first, &second, &third, &late}) shown += box->checked() ? "x" : "-";
    return shown;
  };
  EXPECT_EQ(on_first.calls, 1);
  EXPECT_EQ(on_first.last.param, 0u);
  EXPECT_EQ(marks(), "x---");

  second.on_press = on_second.slot();
  first.check(); // already checked
  EXPECT_EQ(on_first.calls, 1);
  second.check();
  EXPECT_EQ(on_second.calls, 1);
  EXPECT_EQ(on_second.last.widget, static_cast<Widget *>(&second));
  EXPECT_EQ(marks(), "-x--");
  second.check();
  EXPECT_EQ(on_second.calls, 1);

  // The late member knows the whole group; the others do not know it.
  late.check();
  EXPECT_EQ(marks(), "---x");
  third.check();
  EXPECT_EQ(marks(), "--xx");

  Radiobox &alone = make<Radiobox>();
  orva::array<Radiobox *> empty;
  alone.create(empty, 0, 80, 20, "Alone"); // no first member: nothing checked
  EXPECT_FALSE(alone.checked());
}

TEST(EditboxRules, LinesEndInABareLineFeedOnTheWayInAndOut) {
  Editbox &box = make<Editbox>();
  box.create(Editbox::multiline, 100, 60, "x\r\ny");
  char buffer[64];
  EXPECT_EQ(box.get_text(buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "x\ny");
  struct Row {
    const char *text, *read;
  } rows[] = {
      {"a\r\nb", "a\nb"},       {"a\nb", "a\nb"}, {"a\n\rb", "a\nb"}, {"a\rb", "ab"},
      {"a\n\nb\n", "a\n\nb\n"}, {"", ""},         {nullptr, ""},      {"ä変\nж", "ä変\nж"},
  };
  for (Row &row : rows) {
    box.set_text(row.text);
    EXPECT_EQ(box.get_text(buffer, sizeof buffer), strlen(row.read)) << row.read;
    EXPECT_STREQ(buffer, row.read);
  }
}

TEST(EditboxRules, SetTextRaisesOnChange) {
  for (unsigned flags : {0u, Editbox::multiline}) {
    Editbox &box = make<Editbox>();
    box.create(flags, 100, 30, "");
    window().attach(box, 0, 0);
    rig::pump();
    rig::Recorder changed;
    box.on_change = changed.slot();
    box.set_text("name");
    rig::pump();
    EXPECT_GE(changed.calls, 1) << flags;
    EXPECT_EQ(changed.last.type, EventType::Change) << flags;
    EXPECT_EQ(changed.last.widget, static_cast<Widget *>(&box)) << flags;
  }
}

TEST(EditboxRules, GetTextCutsAtLengthMinusOneAndWritesNothingWithoutRoomOrControl) {
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  Editbox &box = make<Editbox>();
  // Before create there is no text: the buffer holds the empty text, not what was in it.
  EXPECT_EQ(box.get_text(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");

  box.create(0, 100, 20, "text");
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(box.get_text(buffer, 0), 0u); // no room even for the terminator
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(box.get_text(nullptr, 10), 0u);
  for (unsigned length : {1u, 2u, 4u, 5u, 8u}) {
    EXPECT_EQ(box.get_text(buffer, length), std::min(length - 1, 4u)) << length;
    EXPECT_EQ(std::string(buffer), std::string("text").substr(0, length - 1)) << length;
  }
}

TEST(ListboxRules, SelectionRaisesOnChangeOnceForANewRow) {
  Listbox &list = make<Listbox>();
  list.create(Listbox::header, 200, 100, "Name\tSize", nullptr);
  window().attach(list, 0, 0);
  rig::Recorder changes;
  list.on_change = changes.slot();
  EXPECT_EQ(list.get_selection(), -1); // empty list
  for (const char *row : {"a\t1", "b\t2", "c\t3"}) list.add_item(row);
  EXPECT_EQ(list.get_selection(), -1); // rows, none selected
  struct Row {
    int select, selection, calls;
  } rows[] = {
      {1, 1, 1},  {1, 1, 1},   // already focused and selected
      {2, 2, 2},  {-1, -1, 2}, // none: no row to report
      {7, -1, 2},              // no such row
      {0, 0, 3},
  };
  for (const Row &row : rows) {
    list.set_selection(row.select);
    EXPECT_EQ(list.get_selection(), row.selection) << row.select;
    EXPECT_EQ(changes.calls, row.calls) << row.select;
  }
  EXPECT_EQ(changes.last.param, 0u);
  EXPECT_EQ(changes.last.type, EventType::Change);
  list.reset();
  EXPECT_EQ(list.get_selection(), -1);
}

TEST(ComboboxRules, FirstEntryIsSelectedWithoutAnEvent) {
  Combobox &combo = make<Combobox>();
  combo.create(0, 150, 24, nullptr);
  window().attach(combo, 0, 0);
  rig::Recorder changes;
  combo.on_change = changes.slot();
  EXPECT_EQ(combo.get_selection(), -1);
  combo.add_item("one");
  EXPECT_EQ(combo.get_selection(), 0);
  combo.add_item("two");
  combo.add_item(nullptr);
  EXPECT_EQ(combo.get_selection(), 0);
  combo.set_selection(2);
  EXPECT_EQ(combo.get_selection(), 2);
  combo.reset();
  EXPECT_EQ(combo.get_selection(), -1);
  combo.add_item("again");
  EXPECT_EQ(combo.get_selection(), 0);
  rig::pump();
  EXPECT_EQ(changes.calls, 0);
}

TEST(ValueRules, ProgressIsClampedTo100AndTheSliderToItsRange) {
  Progressbar &bar = make<Progressbar>();
  bar.create(0, 200, 16);
  for (unsigned value : {0u, 42u, 100u, 101u, 250u, 0xFFFFFFFFu}) {
    bar.set_progress(value);
    EXPECT_EQ(bar.get_progress(), std::min(value, 100u)) << value;
  }

  struct Row {
    unsigned length, put, position;
  } rows[] = {
      {0, 5, 0},                                 // a length of 0 is taken as 1: the one position 0
      {1, 1, 0},        {10, 6, 6}, {10, 10, 9}, // beyond the end: at the end
      {256, 1000, 255},
  };
  for (const Row &row : rows) {
    Slider &slider = make<Slider>();
    rig::Recorder changes;
    slider.on_change = changes.slot();
    slider.create(0, 200, 30, row.length);
    EXPECT_EQ(slider.get_position(), 0u);
    slider.set_position(row.put);
    EXPECT_EQ(slider.get_position(), row.position) << row.length << ", " << row.put;
    rig::pump();
    EXPECT_EQ(changes.calls, 0); // the program's moves raise nothing
    slider.on_change = Slot();
  }
}

bool all_black(Canvas &canvas) {
  for (unsigned i = 0; i < canvas.pitch() / 4 * canvas.height(); i++)
    if (canvas.buffer()[i]) return false;
  return true;
}

TEST(CanvasRules, APictureOfTheSizeAskedForBlackAtFirstAndAfterEveryResize) {
  Canvas &canvas = make<Canvas>();
  canvas.create(0, 40, 30);
  ASSERT_NE(canvas.buffer(), nullptr);
  EXPECT_EQ(canvas.pitch(), 160u);
  EXPECT_EQ(canvas.width(), 40u);
  EXPECT_EQ(canvas.height(), 30u);
  EXPECT_TRUE(all_black(canvas));
  for (unsigned width : {40u, 24u}) { // the same size and another: the picture is lost
    canvas.buffer()[3] = 0x00FFFFFF;
    canvas.resize(width, 20);
    EXPECT_EQ(canvas.pitch(), width * 4);
    EXPECT_EQ(canvas.height(), 20u);
    EXPECT_TRUE(all_black(canvas)) << width;
  }
  // 4 GiB and 64 KiB of pixels: counted in 32 bits, the bytes would wrap to 64 KiB.
  canvas.resize(65537, 16384);
  EXPECT_EQ(canvas.buffer(), nullptr);
  EXPECT_EQ(canvas.pitch(), 0u);
  EXPECT_EQ(canvas.width(), 0u);
  EXPECT_EQ(canvas.height(), 0u);
  canvas.redraw();
  rig::pump();
  canvas.resize(20, 20); // a size that fits gets a picture again
  ASSERT_NE(canvas.buffer(), nullptr);
  EXPECT_EQ(canvas.pitch(), 80u);
}

TEST(MenuRules, MarksOnlyOnceAttachedTheFirstRadioMemberCheckedAndExclusive) {
  MenuGroup &menu = make<MenuGroup>();
  menu.create("&Rules");
  MenuCheckItem &check = make<MenuCheckItem>();
  check.create("&Check");
  MenuRadioItem *radios[3];
  orva::array<MenuRadioItem *> group;
  for (MenuRadioItem *&radio : radios) group.append(radio = &make<MenuRadioItem>());
  rig::Recorder checked, chosen[3];
  check.on_press = checked.slot();
  for (int i = 0; i < 3; i++) {
    radios[i]->on_press = chosen[i].slot();
    radios[i]->create(group, "Choice");
  }
  // Before it is in a menu an entry has no mark and counts as enabled.
  check.check(true);
  EXPECT_FALSE(check.checked());
  EXPECT_TRUE(check.enabled());
  EXPECT_FALSE(radios[0]->checked());

  menu.attach(check);
  for (MenuRadioItem *radio : radios) menu.attach(*radio);
  window().attach(menu);
  auto marks = [&] {
    std::string shown;
    for (MenuRadioItem *radio : radios) shown += radio->checked() ? "x" : "-";
    return shown;
  };
  EXPECT_EQ(marks(), "x--");
  for (rig::Recorder &r : chosen) EXPECT_EQ(r.calls, 0); // checked on attach without an event

  radios[2]->check();
  EXPECT_EQ(marks(), "--x");
  EXPECT_EQ(chosen[2].calls, 1);
  radios[2]->check();
  EXPECT_EQ(chosen[2].calls, 1);

  int before = checked.calls;
  check.check(true);
  check.check(true);
  EXPECT_TRUE(check.checked());
  EXPECT_EQ(checked.calls, before + 1);
  EXPECT_EQ(checked.last.param, 1u);
  check.uncheck();
  EXPECT_EQ(checked.last.param, 0u);

  for (MenuControl *entry :
       {static_cast<MenuControl *>(&check), static_cast<MenuControl *>(radios[1])}) {
    entry->disable();
    EXPECT_FALSE(entry->enabled());
    entry->enable(true);
    EXPECT_TRUE(entry->enabled());
  }
  EXPECT_EQ(marks(), "--x"); // enabling leaves the marks
  for (Widget *entry : {static_cast<Widget *>(&menu), static_cast<Widget *>(&check)}) {
    entry->hide();
    EXPECT_TRUE(entry->visible()); // a menu entry has no window of its own
    EXPECT_EQ(entry->handle(), nullptr);
  }
}

TEST(WindowRules, TheClientSizeStaysThroughBarsFullScreenAndFocus) {
  Window &w = make<Window>();
  w.create(Window::center, 320, 180, nullptr);
  EXPECT_FALSE(w.visible());
  w.focus(); // a hidden window is shown first
  EXPECT_TRUE(w.visible());
  rig::pump();
  auto client_is = [&](unsigned width, unsigned height) {
    return rig::wait_until([&] { return w.width() == width && w.height() == height; }, 2);
  };
  EXPECT_TRUE(client_is(320, 180));
  w.status.set_text(nullptr);
  w.status.show(true);
  EXPECT_TRUE(w.status.visible());
  EXPECT_TRUE(client_is(320, 180));
  MenuGroup &file = make<MenuGroup>();
  file.create("&File");
  MenuItem &quit = make<MenuItem>();
  quit.create("&Quit");
  file.attach(quit);
  w.attach(file);
  EXPECT_TRUE(w.menu.visible());
  EXPECT_TRUE(client_is(320, 180));
  w.fullscreen();
  w.fullscreen();     // twice is once
  w.resize(100, 100); // remembered for later? no: ignored while in full screen
  w.unfullscreen();
  EXPECT_TRUE(client_is(320, 180));
  w.resize(260, 130);
  EXPECT_TRUE(client_is(260, 130));
  w.menu.hide();
  w.status.hide();
  EXPECT_FALSE(w.menu.visible());
  EXPECT_FALSE(w.status.visible());
  EXPECT_TRUE(client_is(260, 130));
  w.set_text(nullptr);
  w.hide();
  EXPECT_FALSE(w.visible());
}

} // namespace

// Nothing before create: every operation on a widget that has no native object yet does
// nothing and raises nothing, and the queries answer as for an empty, enabled control. The
// check rules would otherwise see an unchecked box and report a press that never showed.
TEST(BeforeCreateRules, OperationsDoNothingAndRaiseNothing) {
  Window &w = make<Window>();
  Label &label = make<Label>();
  Button &button = make<Button>();
  Checkbox &box = make<Checkbox>();
  Radiobox &radio = make<Radiobox>();
  Editbox &edit = make<Editbox>();
  Listbox &list = make<Listbox>();
  Combobox &combo = make<Combobox>();
  Progressbar &meter = make<Progressbar>();
  Slider &slider = make<Slider>();
  Canvas &canvas = make<Canvas>();
  MenuGroup &group = make<MenuGroup>();
  MenuCheckItem &check = make<MenuCheckItem>();
  MenuRadioItem &choice = make<MenuRadioItem>();
  rig::Recorder raised;
  box.on_press = radio.on_press = check.on_press = choice.on_press = raised.slot();
  edit.on_change = list.on_change = combo.on_change = slider.on_change = raised.slot();
  w.on_close = raised.slot();
  struct Row {
    const char *what;
    std::function<void()> act;
    std::function<bool()> holds;
  } rows[] = {
      {"window",
       [&] {
         w.set_text("t");
         w.resize(50, 40);
         w.move(5, 5);
         w.focus();
         w.show(true);
         w.status.show(true);
         w.status.set_text("s");
         w.menu.show(true);
         w.set_opacity(100);
         w.fullscreen();
         w.unfullscreen();
         w.minimize();
         w.attach(label, 0, 0);
         w.attach(group);
         w.set_default(button);
       },
       [&] {
         return !w.visible() && !w.focused() && !w.width() && !w.height() && !w.status.visible() &&
                !w.menu.visible() && !w.handle();
       }},
      {"label and button",
       [&] {
         label.set_text("l");
         button.set_text("b");
         button.resize(9, 9);
         button.disable();
         button.focus();
         button.show(true);
       },
       [&] { return !label.visible() && !button.visible() && button.enabled(); }},
      {"check box",
       [&] {
         box.check(true);
         box.uncheck();
         box.check(true);
       },
       [&] { return !box.checked(); }},
      {"radio box",
       [&] {
         radio.check();
         radio.set_text("r");
       },
       [&] { return !radio.checked(); }},
      {"edit box", [&] { edit.set_text("text"); },
       [&] {
         char text[8] = "x";
         return edit.get_text(text, sizeof text) == 0 && !*text;
       }},
      {"list",
       [&] {
         list.add_item("a\tb");
         list.set_item(0, "c");
         list.set_selection(0);
         list.set_column_width(0, 30);
         list.autosize_columns();
         list.reset();
       },
       [&] { return list.get_selection() == -1; }},
      {"combo box",
       [&] {
         combo.add_item("a");
         combo.set_selection(0);
         combo.reset();
       },
       [&] { return combo.get_selection() == -1; }},
      {"meter and slider",
       [&] {
         meter.set_progress(50);
         slider.set_position(3);
       },
       [&] { return meter.get_progress() == 0 && slider.get_position() == 0; }},
      {"canvas",
       [&] {
         canvas.resize(8, 8);
         canvas.redraw();
       },
       [&] { return !canvas.buffer() && !canvas.width() && !canvas.pitch(); }},
      {"menu entries",
       [&] {
         group.attach(check);
         check.check(true);
         choice.check();
         check.disable();
       },
       [&] { return !check.checked() && !choice.checked() && check.enabled(); }},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.what);
    row.act();
    EXPECT_TRUE(row.holds());
    EXPECT_EQ(raised.calls, 0);
  }
  // Created later, the widgets start as create makes them.
  box.create(0, 80, 20, "Check");
  EXPECT_FALSE(box.checked());
  group.create("&Group");
  check.create("Check");
  group.attach(check);
  check.check(true);
  EXPECT_TRUE(check.checked());
  EXPECT_EQ(raised.calls, 1);
}
