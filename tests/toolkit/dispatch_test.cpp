// dispatch_test.cpp -- the window procedure, row by row, raised by real native messages (sent,
// or posted and then dispatched by run), and the key translation.
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace libtavo;

namespace {

// A hidden window of the toolkit's class, with its own slots recorded.
struct Dispatch : testing::Test {
  // The framework builds a new fixture for each test, so handlers, colours and counts set in one
  // test don't reach the next.
  Window window;
  rig::Recorder recorded;

  void SetUp() override { window.create(0, 200, 120, "Dispatch"); }
  HWND hwnd() { return window.p.hwnd; }
  // A sent message runs the window procedure before SendMessageA returns, so the recorder can be
  // checked right afterwards, and the procedure's own result comes back to the test.
  LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageA(hwnd(), message, wparam, lparam);
  }
  // Packs the message as Windows does, with the id in the low word and the notification in the
  // high word: id 7 with notification 5 gives 0x00050007. The control handle is left at 0, so the
  // receiver must find the widget by its id.
  void command(Widget &widget, unsigned notification = 0) {
    send(WM_COMMAND, MAKEWPARAM(widget.p.id, notification), 0);
  }
};

TEST_F(Dispatch, CloseWithoutHandlerLeavesTheWindowOpen) {
  window.show(true);
  // The result 1 shows that the toolkit answered the message itself; default processing would have
  // destroyed the window.
  EXPECT_EQ(1, send(WM_CLOSE));
  // The same request once more through the message queue, since a posted message takes the way
  // through the pump.
  PostMessageA(hwnd(), WM_CLOSE, 0, 0);
  rig::pump();
  EXPECT_TRUE(IsWindow(hwnd()));
  EXPECT_TRUE(window.visible());
  window.hide();
}

// The handler's answer is reduced to 0 or 1, so 7 comes back as 1. No answer closes the window;
// the handler has to act on the event itself.
TEST_F(Dispatch, CloseResultIsTheHandlersAnswerAndTheWindowStays) {
  window.on_close = recorded.slot();
  struct Row {
    uintptr_t answer;
    LRESULT result;
  } rows[] = {{0, 0}, {1, 1}, {7, 1}};
  for (Row &row : rows) {
    recorded.result = row.answer;
    EXPECT_EQ(row.result, send(WM_CLOSE)) << row.answer;
  }
  EXPECT_EQ(3, recorded.calls);
  EXPECT_EQ(EventType::Close, recorded.last.type);
  EXPECT_EQ(0u, recorded.last.param);
  EXPECT_EQ(static_cast<Widget *>(&window), recorded.last.widget);
  EXPECT_TRUE(IsWindow(hwnd()));
}

TEST_F(Dispatch, CloseOfAnUnboundWindowGetsDefaultProcessing) {
  // Made directly from the toolkit's window class, so the same window procedure runs but finds no
  // widget bound to the handle.
  HWND unbound = CreateWindowExA(0, "tavo_window", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(IsWindow(unbound));
  SendMessageA(unbound, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(unbound)); // the default destroys it
}

TEST_F(Dispatch, SizeChangeKeepsTheStatusBarAtTheBottom) {
  window.status.show(true);
  // The new size is that of the outer window, so the expected corner is taken from the client area
  // and not from 300 by 250.
  SetWindowPos(hwnd(), nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER);
  RECT bar = rig::window_rect(window.p.statusbar);
  // A client rectangle starts at 0,0, so its right and bottom are the corner. It is turned into
  // screen coordinates because the bar's rectangle is measured in those.
  POINT corner{rig::client_rect(hwnd()).right, rig::client_rect(hwnd()).bottom};
  ClientToScreen(hwnd(), &corner);
  EXPECT_EQ(corner.y, bar.bottom);
  EXPECT_EQ(corner.x, bar.right);
}

// The colour that an erase of `target` leaves, drawn into a memory device context, and the
// erase's result.
struct Erased {
  COLORREF colour;
  LRESULT result;
};
Erased erase(HWND target) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made compatible with the screen: a new memory device context holds a monochrome bitmap, and
  // one compatible with it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 8, 8};
  // The marker colour is none of those the tests expect, so an erase that draws nothing shows up
  // as RGB(1, 2, 3).
  HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(memory, &all, marker);
  LRESULT result = SendMessageA(target, WM_ERASEBKGND, WPARAM(memory), 0);
  COLORREF colour = GetPixel(memory, 2, 2);
  // The bitmap must be out of the device context before it is deleted, and the pixel must be read
  // before that.
  SelectObject(memory, old);
  DeleteObject(marker);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return {colour, result};
}

TEST_F(Dispatch, EraseUsesTheBackgroundColourTheClassOrBlackForCanvases) {
  // Without a colour of its own the window is erased with the system's button face colour, and the
  // result is merely non-zero; with its own colour it is exactly 1.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), erase(hwnd()).colour);
  EXPECT_NE(0, erase(hwnd()).result);

  window.set_background_color(200, 100, 50);
  EXPECT_EQ(RGB(200, 100, 50), erase(hwnd()).colour);
  EXPECT_EQ(1, erase(hwnd()).result);
  window.set_background_color(10, 20, 30); // replaces the brush
  EXPECT_EQ(RGB(10, 20, 30), erase(hwnd()).colour);

  Canvas canvas;
  canvas.create(0, 16, 16);
  // A canvas is erased to black although its class and parent know other colours.
  EXPECT_EQ(RGB(0, 0, 0), erase(canvas.p.hwnd).colour);
  EXPECT_EQ(1, erase(canvas.p.hwnd).result);
}

TEST_F(Dispatch, BackgroundColourShowsOnScreen) {
  window.set_background_color(0, 128, 255);
  window.show(true);
  HDC dc = GetDC(hwnd());
  // What has been drawn may take a moment to appear on screen, so each try erases and repaints at
  // once and then reads a pixel near the middle of the 200 by 120 window.
  EXPECT_TRUE(rig::wait_until([&] {
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    return GetPixel(dc, 100, 60) == RGB(0, 128, 255);
  }));
  ReleaseDC(hwnd(), dc);
  window.hide();
}

TEST_F(Dispatch, PaintOfACanvasDrawsItsPicture) {
  Canvas canvas;
  canvas.create(0, 16, 16);
  window.attach(canvas, 0, 0);
  window.show(true);
  // The buffer keeps red in the high byte, while RGB() puts it in the low one: ff, 80, 00 here is
  // RGB(255, 128, 0) in the check below.
  canvas.buffer()[0] = 0x00ff8000; // 0x00RRGGBB
  canvas.redraw();
  HDC dc = GetDC(canvas.p.hwnd);
  EXPECT_TRUE(rig::wait_until([&] { return GetPixel(dc, 0, 0) == RGB(255, 128, 0); }));
  // This pixel was never written. It needs no wait, because the wait above has already seen the
  // picture drawn.
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 5, 5));
  ReleaseDC(canvas.p.hwnd, dc);
  window.hide();
}

TEST(TranslateKey, TableOfTheKeysItReports) {
  // A row stands for a run of keys whose codes rise with them: 'A' is 37, so 'Z' is 37 + 25 = 62.
  // The digit '0' has a row of its own because its code 27 follows that of '9', while its key
  // value comes before '1'.
  struct Row {
    unsigned first_key, last_key;
    uint16_t first_code;
  } rows[] = {
      {VK_ESCAPE, VK_ESCAPE, 1},
      {VK_F1, VK_F12, 2},
      {'1', '9', 18},
      {'0', '0', 27},
      {'A', 'Z', 37},
      {VK_UP, VK_UP, 89},
      {VK_DOWN, VK_DOWN, 90},
      {VK_LEFT, VK_LEFT, 91},
      {VK_RIGHT, VK_RIGHT, 92},
      {VK_TAB, VK_TAB, 93},
      {VK_RETURN, VK_RETURN, 94},
      {VK_SPACE, VK_SPACE, 95},
  };
  // Counts the keys that the rows cover: 1 + 12 + 9 + 1 + 26 and the seven single keys make 56,
  // which leaves 200 for the count of "none" below.
  int reported = 0;
  for (Row &row : rows)
    for (unsigned key = row.first_key; key <= row.last_key; key++, reported++)
      EXPECT_EQ(row.first_code + (key - row.first_key), pToolkit::translate_key(key)) << key;
  // Names as the input codes know them.
  EXPECT_STREQ("escape", orva::key_name(pToolkit::translate_key(VK_ESCAPE)));
  EXPECT_STREQ("f12", orva::key_name(pToolkit::translate_key(VK_F12)));
  EXPECT_STREQ("num_0", orva::key_name(pToolkit::translate_key('0')));
  EXPECT_STREQ("z", orva::key_name(pToolkit::translate_key('Z')));
  EXPECT_STREQ("spacebar", orva::key_name(pToolkit::translate_key(VK_SPACE)));
  // Every other key of the 256 is reported as "none".
  int none = 0;
  // Each comparison adds 1 or 0. A key outside the table that gained a code would make the sum too
  // small.
  for (unsigned key = 0; key < 256; key++) none += pToolkit::translate_key(key) == 0;
  EXPECT_EQ(256 - reported, none);
}

TEST_F(Dispatch, KeysRaiseTheirTranslatedCodeAndUnknownKeysCodeZero) {
  rig::Recorder up;
  window.on_key_down = recorded.slot();
  window.on_key_up = up.slot();
  send(WM_KEYDOWN, 'A');
  EXPECT_EQ(1, recorded.calls);
  EXPECT_EQ(EventType::KeyDown, recorded.last.type);
  EXPECT_EQ(37u, recorded.last.param);
  // A key without a code still raises the event, with parameter 0, so a handler must be ready for
  // that value.
  send(WM_KEYUP, VK_F13); // outside the table
  EXPECT_EQ(1, up.calls);
  EXPECT_EQ(EventType::KeyUp, up.last.type);
  EXPECT_EQ(0u, up.last.param);
  EXPECT_EQ(static_cast<Widget *>(&window), up.last.widget);

  // Through the pump as well.
  PostMessageA(hwnd(), WM_KEYDOWN, 'Q', 0);
  rig::pump();
  EXPECT_EQ(2, recorded.calls);
  // 'Q' is 16 letters after 'A', so its code is 37 + 16 = 53.
  EXPECT_EQ(53u, recorded.last.param);
}

TEST_F(Dispatch, MenuLoopRaisesMenuEnter) {
  send(WM_ENTERMENULOOP); // no handler: nothing
  window.on_menu_enter = recorded.slot();
  send(WM_ENTERMENULOOP);
  EXPECT_EQ(1, recorded.calls);
  EXPECT_EQ(EventType::MenuEnter, recorded.last.type);
  EXPECT_EQ(0u, recorded.last.param);
}

// The widget is found by the id in the message, and its kind decides what happens: a press, a
// toggle, a check, or nothing.
TEST_F(Dispatch, CommandsPressButtonsToggleBoxesAndIgnoreTheRest) {
  Button button;
  Checkbox box;
  Radiobox first, second;
  Label label;
  Editbox editbox;
  Frame frame;
  button.create(0, 50, 20, "B");
  box.create(0, 50, 20, "C");
  orva::array<Radiobox *> group;
  // Both members go in before either create, so that both copies of the group are complete and
  // checking second can uncheck first.
  group.append(&first);
  group.append(&second);
  first.create(group, 0, 50, 20, "1");
  second.create(group, 0, 50, 20, "2");
  label.create(0, 50, 20, "L");
  editbox.create(0, 50, 20, "E");
  frame.create(0, 50, 20, "F");

  command(button); // an empty slot calls nothing
  rig::Recorder pressed, toggled, radio;
  button.on_press = pressed.slot(); // assigned after create: the next command reaches it
  box.on_press = toggled.slot();
  second.on_press = radio.slot();
  command(button, BN_DOUBLECLICKED); // every notification of a button is a press
  EXPECT_EQ(1, pressed.calls);
  EXPECT_EQ(EventType::Press, pressed.last.type);
  EXPECT_EQ(static_cast<Widget *>(&button), pressed.last.widget);
  command(box);
  EXPECT_EQ(1u, toggled.last.param);
  command(box);
  EXPECT_EQ(0u, toggled.last.param);
  EXPECT_EQ(2, toggled.calls);
  command(second);
  // Checking the member that is already checked raises nothing, so the count stays at 1 after two
  // commands.
  command(second);
  EXPECT_EQ(1, radio.calls);
  EXPECT_TRUE(second.checked());
  EXPECT_FALSE(first.checked());

  // These widgets do have ids, so the lookup succeeds and it is their kind that has no action; the
  // next two ids belong to no widget at all.
  for (Widget *quiet : {static_cast<Widget *>(&label), static_cast<Widget *>(&editbox),
                        static_cast<Widget *>(&frame), static_cast<Widget *>(&window)})
    command(*quiet);
  send(WM_COMMAND, 99, 0);     // no widget has it
  send(WM_COMMAND, 0xffff, 0); // nor this
  EXPECT_EQ(1, pressed.calls);
  EXPECT_EQ(2, toggled.calls);

  // A real click of a button still on the hidden default parent arrives the same way.
  SendMessageA(button.p.hwnd, BM_CLICK, 0, 0);
  // The button's parent is the toolkit's default window and not this fixture's, so that window has
  // to pass commands on in the same way.
  EXPECT_EQ(2, pressed.calls);
}

// A menu choice arrives as WM_COMMAND with notification 0 and no control handle, which is just
// what command() sends by default.
TEST_F(Dispatch, MenuCommandsPressToggleAndCheck) {
  MenuGroup group;
  MenuItem item;
  MenuCheckItem check;
  MenuRadioItem first, second;
  MenuSeparator separator;
  orva::array<MenuRadioItem *> radios;
  // As with radioboxes, the array is filled before the creates that receive it.
  radios.append(&first);
  radios.append(&second);
  group.create("Group");
  item.create("Item");
  check.create("Check");
  first.create(radios, "First");
  second.create(radios, "Second");
  for (MenuControl *entry :
       {static_cast<MenuControl *>(&item), static_cast<MenuControl *>(&check),
        static_cast<MenuControl *>(&first), static_cast<MenuControl *>(&second),
        static_cast<MenuControl *>(&separator)})
    group.attach(*entry);
  window.attach(group);

  rig::Recorder pressed, toggled, radio;
  item.on_press = pressed.slot();
  check.on_press = toggled.slot();
  second.on_press = radio.slot();
  command(item);
  EXPECT_EQ(1, pressed.calls);
  EXPECT_EQ(static_cast<Widget *>(&item), pressed.last.widget);
  command(check);
  EXPECT_EQ(1u, toggled.last.param);
  command(check);
  EXPECT_EQ(0u, toggled.last.param);
  command(second);
  command(second);
  EXPECT_EQ(1, radio.calls);
  EXPECT_TRUE(second.checked());
  EXPECT_FALSE(first.checked());
  // A group and a separator have ids as well, but a command for them must leave the counts as they
  // are.
  command(group);
  command(separator);
  EXPECT_EQ(1, pressed.calls);
  EXPECT_EQ(2, toggled.calls);
}

TEST_F(Dispatch, ComboBoxChangeOnlyForAnotherEntryAndOnlyWithAHandler) {
  Combobox combo;
  combo.create(0, 100, 24, nullptr);
  combo.add_item("zero");
  combo.add_item("one");
  combo.add_item("two");
  HWND native = combo.p.hwnd;
  // CB_SETCURSEL moves the native selection without notifying the parent, so the test sends the
  // notification itself.
  SendMessageA(native, CB_SETCURSEL, 1, 0);
  command(combo, CBN_SELCHANGE); // no handler: the stored selection stays
  // The native selection is 1 while the stored one stays 0. That difference is what lets the next
  // notification be reported once a handler is there.
  EXPECT_EQ(0, combo.p.selection);

  combo.on_change = recorded.slot();
  command(combo, CBN_SELCHANGE); // reported now, against the old stored value
  EXPECT_EQ(1, recorded.calls);
  EXPECT_EQ(EventType::Change, recorded.last.type);
  EXPECT_EQ(1u, recorded.last.param);
  command(combo, CBN_SELCHANGE); // the same entry again
  EXPECT_EQ(1, recorded.calls);
  SendMessageA(native, CB_SETCURSEL, 2, 0);
  // Native selection 2 now differs from the stored 1, but this notification doesn't make the two
  // be compared; the CBN_SELCHANGE after it does.
  command(combo, CBN_DROPDOWN); // not a selection change
  EXPECT_EQ(1, recorded.calls);
  command(combo, CBN_SELCHANGE);
  EXPECT_EQ(2, recorded.calls);
  EXPECT_EQ(2u, recorded.last.param);
  EXPECT_EQ(2, combo.p.selection);
}

// A scroll message serves as a prompt to compare the slider's native position with the stored one,
// and an event follows if they differ.
TEST_F(Dispatch, SliderChangeOnlyWhenTheThumbMoved) {
  Slider slider;
  slider.create(0, 120, 30, 10);
  window.attach(slider, 0, 0);
  HWND native = slider.p.hwnd;
  slider.on_change = recorded.slot();
  // Scroll messages carry the control's handle and no id, so the slider is found by its handle.
  send(WM_HSCROLL, TB_ENDTRACK, LPARAM(native)); // still at 0
  EXPECT_EQ(0, recorded.calls);
  SendMessageA(native, TBM_SETPOS, true, 6);
  send(WM_HSCROLL, TB_THUMBPOSITION, LPARAM(native));
  EXPECT_EQ(1, recorded.calls);
  EXPECT_EQ(6u, recorded.last.param);
  EXPECT_EQ(static_cast<Widget *>(&slider), recorded.last.widget);
  // Horizontal and vertical messages are treated alike: position 6 is already stored, so this one
  // raises nothing, and the move to 3 below is reported through the same message.
  send(WM_VSCROLL, TB_ENDTRACK, LPARAM(native)); // same position
  EXPECT_EQ(1, recorded.calls);
  SendMessageA(native, TBM_SETPOS, true, 3);
  send(WM_VSCROLL, TB_ENDTRACK, LPARAM(native));
  EXPECT_EQ(2, recorded.calls);
  EXPECT_EQ(3u, slider.p.position);
  send(WM_HSCROLL, SB_LINEDOWN, 0); // the window's own scroll bar: no control
  EXPECT_EQ(2, recorded.calls);
}

TEST_F(Dispatch, ListChangeForTheFocusedSelectedRowAndActivation) {
  Listbox list;
  // The rows are given as one text split at "\n", so their indexes are 0 to 2.
  list.create(0, 150, 80, "Name", "zero\none\ntwo");
  window.attach(list, 0, 0);
  rig::Recorder activated;
  list.on_change = recorded.slot();
  list.on_activate = activated.slot();
  list.set_selection(1); // the list notifies program-made changes too
  EXPECT_EQ(1, recorded.calls);
  EXPECT_EQ(EventType::Change, recorded.last.type);
  EXPECT_EQ(1u, recorded.last.param);
  // Row 1 is already selected, so setting it again brings no further event.
  list.set_selection(1);
  EXPECT_EQ(1, recorded.calls);

  // A change that leaves the row unselected raises nothing.
  LVITEMA state{};
  // The mask names the bit to change and the state gives its new value, so this pair clears the
  // selection of row 1.
  state.stateMask = LVIS_SELECTED;
  state.state = 0;
  SendMessageA(list.p.hwnd, LVM_SETITEMSTATE, 1, LPARAM(&state));
  EXPECT_EQ(1, recorded.calls);

  list.set_selection(2);
  NMITEMACTIVATE activate{};
  // The record is filled in by hand as the list would send it; its header comes first, so its
  // address also serves as that of a plain notification.
  activate.hdr.hwndFrom = list.p.hwnd;
  activate.hdr.idFrom = list.p.id;
  activate.hdr.code = LVN_ITEMACTIVATE;
  activate.iItem = 2;
  send(WM_NOTIFY, list.p.id, LPARAM(&activate));
  EXPECT_EQ(1, activated.calls);
  EXPECT_EQ(EventType::Activate, activated.last.type);
  EXPECT_EQ(2u, activated.last.param);

  send(WM_NOTIFY, list.p.id, 0); // no record: nothing to read
  Button button;
  button.create(0, 10, 10, "B");
  // The code still says activation, but the id now leads to a button, so the count must stay at 1.
  activate.hdr.idFrom = button.p.id;
  send(WM_NOTIFY, button.p.id, LPARAM(&activate)); // not a list
  EXPECT_EQ(1, activated.calls);
}

// Default processing answers these requests with 0 too: what tells a refusal apart is that the
// request never reaches default processing, where the thread's CBT hook hears of it.
TEST_F(Dispatch, ScreenSaverRefusedOnlyWhileDisabled) {
  // The system uses the low four bits of a WM_SYSCOMMAND request for itself, so they must be
  // masked off before comparing: SC_SCREENSAVE | 2 has to count as SC_SCREENSAVE.
  const WPARAM requests[] = {SC_SCREENSAVE, SC_MONITORPOWER, SC_SCREENSAVE | 2};
  {
    rig::CbtHook hook;
    ASSERT_TRUE(hook.installed());
    toolkit().disable_screensaver();
    for (WPARAM request : requests) EXPECT_EQ(0, send(WM_SYSCOMMAND, request, 2)) << request;
    EXPECT_TRUE(hook.commands.empty());
    send(WM_SYSCOMMAND, SC_RESTORE, 0); // other system commands go on while disabled
    // The hook's list keeps growing through the test, which is why SC_RESTORE also heads the list
    // expected after enabling.
    EXPECT_EQ(hook.commands, std::vector<WPARAM>({SC_RESTORE}));

    toolkit().enable_screensaver();
    EXPECT_TRUE(toolkit().p->screensaver_enabled);
    for (WPARAM request : requests) send(WM_SYSCOMMAND, request, 2);
    EXPECT_EQ(hook.commands,
              std::vector<WPARAM>({SC_RESTORE, SC_SCREENSAVE, SC_MONITORPOWER, SC_SCREENSAVE | 2}));
  }
  // And a system command is carried out while the screen saver is disabled.
  toolkit().disable_screensaver();
  window.show(true);
  send(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // Minimising may take effect after the message returns, so the state is waited for.
  EXPECT_TRUE(rig::wait_until([&] { return IsIconic(hwnd()) != 0; }));
  ShowWindow(hwnd(), SW_RESTORE);
  window.hide();
  // The toolkit object is shared by the tests, so the setting is put back for those that run
  // later.
  toolkit().enable_screensaver();
}

// Another window taking the keyboard and giving it back leaves the focus on the control
// that had it, not on the window itself.
TEST_F(Dispatch, TheFocusComesBackToItsControlWhenTheWindowIsActiveAgain) {
  Button first, second;
  first.create(0, 50, 20, "first");
  second.create(0, 50, 20, "second");
  window.attach(first, 0, 0);
  window.attach(second, 60, 0);
  Window other;
  other.create(0, 100, 50, "Other");
  window.show(true);
  second.focus();
  ASSERT_TRUE(rig::wait_until([&] { return GetFocus() == second.p.hwnd; }));
  other.show(true);
  ASSERT_TRUE(rig::wait_until([&] { return GetActiveWindow() == other.p.hwnd; }));
  SetActiveWindow(hwnd());
  EXPECT_TRUE(rig::wait_until([&] { return GetFocus() == second.p.hwnd; }))
      << rig::window_text(GetFocus());
  other.hide();
  window.hide();
}

// A destroyed widget's native windows stay, and no message reaches it.
TEST(Destruction, LeavesNativeWindowsInPlaceButUnbound) {
  Label *label = new Label;
  label->create(0, 10, 10, "x");
  // Handle and id are copied out first, as they can't be read from the label once it is deleted.
  HWND control = label->p.hwnd;
  uint32_t id = label->p.id;
  delete label;
  EXPECT_TRUE(IsWindow(control)); // native windows go with the process
  EXPECT_EQ(nullptr, toolkit().p->find_widget(id));

  Window *window = new Window;
  window->create(0, 50, 50, "Gone");
  HWND hwnd = window->p.hwnd;
  // While the window object lives, its handle leads back to it; the same lookup must give null
  // after the delete.
  EXPECT_EQ(&window->p, pWidget::bound(hwnd));
  delete window;
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(nullptr, pWidget::bound(hwnd));
  // Messages for it now get default processing instead of reaching a deleted object.
  EXPECT_EQ(0, SendMessageA(hwnd, WM_CLOSE, 0, 0));
  SendMessageA(control, BM_CLICK, 0, 0);
}

} // namespace
