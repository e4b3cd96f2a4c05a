// controls_test.cpp -- the basic controls against their native windows: class and style,
// texts, line ends, check and radio state with their events, enabling and visibility.
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <strings.h>

using namespace libtavo;

namespace {

// The rows are built before any control is created. Each lambda runs inside the loop, so the null
// handle before create and the live handle after it are seen in the same pass.
TEST(ControlCreate, NativeClassStyleParentFontAndIdentifier) {
  Label label;
  Button button;
  Checkbox checkbox;
  Radiobox radiobox;
  Frame frame;
  Editbox single, log;
  // The group already holds the radiobox when its row hands the group to create.
  orva::array<Radiobox *> group;
  group.append(&radiobox);
  struct Row {
    const char *name;
    std::function<void()> create;
    // A reference, because hwnd is still null when the table is built; the loop reads the new
    // handle through it after create.
    pFormControl &p;
    const char *native_class;
    DWORD style, extended_style;
  } rows[] = {
      {"label", [&] { label.create(0, 50, 20, "L"); }, label.p, "Static", 0x50000000, 0},
      {"button", [&] { button.create(0, 50, 20, "B"); }, button.p, "Button", 0x50010000, 0},
      {"checkbox", [&] { checkbox.create(0, 50, 20, "C"); }, checkbox.p, "Button", 0x50010002, 0},
      {"radiobox", [&] { radiobox.create(group, 0, 50, 20, "R"); }, radiobox.p, "Button",
       0x50010004, 0},
      {"frame", [&] { frame.create(0, 50, 20, "F"); }, frame.p, "Button", 0x50000007, 0},
      // single-line field: tab stop, scrolling by itself both ways
      {"editbox 0", [&] { single.create(0, 50, 20, "E"); }, single.p, "Edit", 0x500100C0, 0x200},
      // the log: multi-line, read-only, vertical bar, horizontal auto-scroll, no tab stop
      {"editbox 38", [&] { log.create(38, 50, 20, "E"); }, log.p, "Edit", 0x50201884, 0x200},
  };
  for (Row &row : rows) {
    EXPECT_EQ(nullptr, row.p.hwnd) << row.name;
    row.create();
    HWND hwnd = row.p.hwnd;
    ASSERT_NE(nullptr, hwnd) << row.name;
    // Windows treats window class names without regard to case, so the name reported back may
    // differ from the one here in its capitals.
    EXPECT_EQ(0, strcasecmp(row.native_class, rig::class_name(hwnd).c_str())) << row.name;
    // Edit controls trade WS_BORDER for the client edge by themselves.
    EXPECT_EQ(row.style, rig::own_style(hwnd) & ~WS_BORDER) << row.name;
    // WS_EX_NOPARENTNOTIFY is masked out, so a row passes whether or not the native window carries
    // it; any other extra bit still fails.
    EXPECT_EQ(row.extended_style, rig::extended_style(hwnd) & ~WS_EX_NOPARENTNOTIFY) << row.name;
    // No control has been attached to a window here, so the parent is still the toolkit's default
    // one.
    EXPECT_EQ(toolkit().p->default_hwnd, GetParent(hwnd)) << row.name;
    // The native identifier has to equal the widget's id, since WM_COMMAND carries that number and
    // nothing else that names the widget for a menu entry.
    EXPECT_EQ(int(row.p.id), GetDlgCtrlID(hwnd)) << row.name;
    EXPECT_EQ(WPARAM(toolkit().p->default_font), WPARAM(SendMessageA(hwnd, WM_GETFONT, 0, 0)))
        << row.name;
    // Visible by style from create on; the hidden default parent keeps it off the screen.
    EXPECT_TRUE(row.p.visible()) << row.name;
    EXPECT_FALSE(IsWindowVisible(hwnd)) << row.name;
  }
}

// The flags change the plain style 0x500100C0 independently. Flag vscroll_on adds 0x00200000 and
// drops 0x40, readonly adds 0x800, and multiline adds 0x1004 and drops 0x00010000. All three
// together give 0x50201884, which is the row for 38.
TEST(ControlCreate, StyleOfEveryEditboxFlag) {
  struct Row {
    unsigned flags;
    DWORD style;
  } rows[] = {
      {0, 0x500100C0},
      {Editbox::multiline, 0x500010C4},
      {Editbox::readonly, 0x500108C0},
      {Editbox::hscroll_on, 0x50110040},
      {Editbox::hscroll_off, 0x50010040},
      {Editbox::hscroll_on | Editbox::hscroll_off, 0x50110040}, // "on" wins
      {Editbox::vscroll_on, 0x50210080},
      {Editbox::vscroll_off, 0x50010080},
      {Editbox::vscroll_on | Editbox::vscroll_off, 0x50210080},
      {1, 0x500100C0}, // no meaning
      {38, 0x50201884},
  };
  // The style is computed from the flags alone, so this test needs no native window.
  for (Row &row : rows) EXPECT_EQ(row.style, pEditbox::style(row.flags)) << row.flags;
}

TEST(ControlText, NullIsEmptyAndSetTextReachesTheNativeWindow) {
  Label label;
  Button button;
  Checkbox checkbox;
  Frame frame;
  Editbox editbox;
  label.create(0, 50, 20, nullptr);
  button.create(0, 50, 20, nullptr);
  checkbox.create(0, 50, 20, nullptr);
  frame.create(0, 50, 20, nullptr);
  editbox.create(0, 50, 20, nullptr);
  // The initializer list copies the handles, so it has to come after the creates; before them the
  // handles would be null.
  for (HWND hwnd : {label.p.hwnd, button.p.hwnd, checkbox.p.hwnd, frame.p.hwnd, editbox.p.hwnd})
    EXPECT_EQ("", rig::window_text(hwnd));
  label.set_text("one");
  button.set_text("two");
  checkbox.set_text("three");
  frame.set_text("four");
  EXPECT_EQ("one", rig::window_text(label.p.hwnd));
  EXPECT_EQ("two", rig::window_text(button.p.hwnd));
  EXPECT_EQ("three", rig::window_text(checkbox.p.hwnd));
  EXPECT_EQ("four", rig::window_text(frame.p.hwnd));
  // The label holds "one" at this point, so null must clear an existing text and not merely leave
  // it alone.
  label.set_text(nullptr);
  EXPECT_EQ("", rig::window_text(label.p.hwnd));
}

// Text goes in through create or set_text, is held by the native window with "\r\n", and comes
// back from get_text with a bare "\n".
TEST(EditboxText, LineEndsAreNativeInsideAndBareOutside) {
  Editbox editbox;
  editbox.create(Editbox::multiline, 100, 60, "x\ny");
  EXPECT_EQ("x\r\ny", rig::window_text(editbox.p.hwnd));
  // The rows fit one rule: a "\r" in the input is dropped and a "\n" becomes "\r\n". So "a\n\rb"
  // is held as "a\r\nb", while the lone "\r" of "a\rb" vanishes and leaves "ab".
  struct Row {
    const char *text, *native, *read;
  } rows[] = {
      {"a\r\nb", "a\r\nb", "a\nb"},
      {"a\nb", "a\r\nb", "a\nb"},
      {"a\n\rb", "a\r\nb", "a\nb"},
      {"a\rb", "ab", "ab"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n", "a\n\nb\n"},
      {"", "", ""},
  };
  for (Row &row : rows) {
    editbox.set_text(row.text);
    EXPECT_EQ(row.native, rig::window_text(editbox.p.hwnd)) << row.text;
    char buffer[64];
    // The return value counts the characters after the line ends are converted, without the
    // terminator: "a\r\nb" is four characters in the window, but 3 is returned.
    EXPECT_EQ(strlen(row.read), editbox.get_text(buffer, sizeof buffer)) << row.text;
    EXPECT_STREQ(row.read, buffer);
  }
  editbox.set_text(nullptr);
  EXPECT_EQ("", rig::window_text(editbox.p.hwnd));
}

// The cut is made on the native text, before the "\r" characters are removed. The window holds
// "a\r\nbcd"; with length 4 the first three characters "a\r\n" are taken and "a\n" is returned. A
// result shorter than length - 1 therefore doesn't prove that the text fitted.
TEST(EditboxText, GetTextCutsTheNativeTextToLengthMinusOne) {
  Editbox editbox;
  editbox.create(0, 100, 20, "a\nbcd");
  struct Row {
    unsigned length;
    const char *read;
  } rows[] = {
      {1, ""},    {2, "a"},    {3, "a"}, // "a\r": the cut falls between "\r" and "\n"
      {4, "a\n"}, {5, "a\nb"}, {100, "a\nbcd"},
  };
  for (Row &row : rows) {
    char buffer[100];
    // With no zero byte left in the buffer, the terminator that the string comparison stops at
    // must come from get_text itself.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(strlen(row.read), editbox.get_text(buffer, row.length)) << row.length;
    EXPECT_STREQ(row.read, buffer) << row.length;
  }
}

TEST(EditboxText, GetTextWithoutRoomOrControlWritesNothingBeyondTheBuffer) {
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  Editbox editbox;
  // Before create there is no text: the buffer holds the empty text, not what was in it.
  EXPECT_EQ(0u, editbox.get_text(buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);

  editbox.create(0, 100, 20, "text");
  // Refilled because the call before create has put a terminator into the first byte, and the next
  // check needs an 'x' there.
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(0u, editbox.get_text(buffer, 0)); // no room even for the terminator
  EXPECT_EQ('x', buffer[0]);
  // A null buffer is answered with 0 even when the length claims room.
  EXPECT_EQ(0u, editbox.get_text(nullptr, 10));
}

// The rows build on each other: the box keeps its state and the recorder its running total from
// one row to the next, so their order matters.
TEST(Checkbox, CheckRaisesOnlyOnChangeWithTheNewState) {
  Checkbox box;
  rig::Recorder pressed;
  box.on_press = pressed.slot();
  box.create(0, 80, 20, "Check");
  EXPECT_FALSE(box.checked());
  struct Row {
    std::function<void()> act;
    bool checked;
    int calls;
    // Parameter of the latest event, 1 for checked and 0 for unchecked. A row that raises nothing
    // repeats the value of the row before it.
    uint32_t param;
  } rows[] = {
      {[&] { box.check(true); }, true, 1, 1},
      {[&] { box.check(true); }, true, 1, 1}, // already checked: nothing
      {[&] { box.uncheck(); }, false, 2, 0},
      {[&] { box.check(false); }, false, 2, 0},
      // Clicks toggle through the window procedure.
      {[&] { SendMessageA(box.p.hwnd, BM_CLICK, 0, 0); }, true, 3, 1},
      {[&] { SendMessageA(box.p.hwnd, BM_CLICK, 0, 0); }, false, 4, 0},
  };
  for (Row &row : rows) {
    row.act();
    EXPECT_EQ(row.checked, box.checked());
    EXPECT_EQ(row.calls, pressed.calls);
    EXPECT_EQ(row.param, pressed.last.param);
  }
  EXPECT_EQ(EventType::Press, pressed.last.type);
  EXPECT_EQ(static_cast<Widget *>(&box), pressed.last.widget);
}

// Each radiobox keeps its own copy of the group from the moment of its create, so who unchecks
// whom depends on what the array held then.
TEST(Radiobox, GroupKeepsExactlyOneCheckedAndRaisesOncePerNewMember) {
  Radiobox first, second, third, late;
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
  // The single call came from the creates: the first member was checked then, and creating the
  // other three neither moved the check nor raised it again.
  EXPECT_EQ(1, on_first.calls);
  EXPECT_EQ(0u, on_first.last.param);
  EXPECT_TRUE(first.checked());
  EXPECT_FALSE(second.checked());
  EXPECT_FALSE(late.checked());

  second.on_press = on_second.slot();
  first.check(); // already checked
  EXPECT_EQ(1, on_first.calls);
  second.check();
  EXPECT_EQ(1, on_second.calls);
  EXPECT_EQ(static_cast<Widget *>(&second), on_second.last.widget);
  EXPECT_FALSE(first.checked());
  EXPECT_TRUE(second.checked());
  EXPECT_FALSE(third.checked());

  // A click goes through check(); clicking the checked member changes nothing.
  SendMessageA(second.p.hwnd, BM_CLICK, 0, 0);
  EXPECT_EQ(1, on_second.calls);
  SendMessageA(third.p.hwnd, BM_CLICK, 0, 0);
  EXPECT_TRUE(third.checked());
  EXPECT_FALSE(second.checked());

  // The late member knows the whole group; the others do not know it.
  late.check();
  EXPECT_TRUE(late.checked());
  EXPECT_FALSE(third.checked());
  // The copy held by third has three members and late isn't among them, so checking third can't
  // uncheck late and both end up checked.
  third.check();
  EXPECT_TRUE(late.checked()); // left as it was
}

TEST(Radiobox, EmptyGroupChecksNothingAndSurvivesClicks) {
  Radiobox alone;
  orva::array<Radiobox *> empty;
  alone.create(empty, 0, 80, 20, "Alone");
  // The control isn't added to its own group: the copy stays empty after create and after the
  // click, which finds no member to check.
  EXPECT_EQ(0u, alone.p.group.size());
  EXPECT_FALSE(alone.checked());
  SendMessageA(alone.p.hwnd, BM_CLICK, 0, 0);
  EXPECT_EQ(0u, alone.p.group.size());
}

TEST(FormControl, EnableResizeFocusAndShow) {
  Window window;
  window.create(0, 200, 100, "Controls");
  Button button;
  button.create(0, 60, 20, "B");
  window.attach(button, 5, 5);
  button.disable();
  EXPECT_FALSE(button.enabled());
  EXPECT_FALSE(IsWindowEnabled(button.p.hwnd));
  button.enable(true);
  EXPECT_TRUE(button.enabled());
  button.resize(90, 33);
  // The rectangle is in screen coordinates, so size is taken as the difference of its edges: 90
  // wide and 33 high wherever the window stands.
  RECT rect = rig::window_rect(button.p.hwnd);
  EXPECT_EQ(90, rect.right - rect.left);
  EXPECT_EQ(33, rect.bottom - rect.top);
  // The parent window hasn't been shown yet, so visible() has to answer for the button's own state
  // and not for what is on screen.
  button.hide();
  EXPECT_FALSE(button.visible());
  button.show(true);
  EXPECT_TRUE(button.visible());
  // The window is shown before the focus is asked for, so that the button is on screen when it
  // takes the focus.
  window.show(true);
  button.focus();
  EXPECT_EQ(button.p.hwnd, GetFocus());
  // Native windows outlive their widgets, so without this the window would stay on screen during
  // the tests that follow.
  window.hide();
}

} // namespace
