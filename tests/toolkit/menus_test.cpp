// menus_test.cpp -- menu groups, entries and the window's menu bar against real native menus,
// with entries chosen through the commands the system sends for them.
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace libtavo;

namespace {

// Widgets live for the whole run, as the program's do.
template <typename T>
T &make() {
  return *new T;
}

Window &make_window(unsigned width, unsigned height) {
  Window &window = make<Window>();
  window.create(Window::center, width, height, "menus");
  window.show(true);
  return window;
}

// One window holding the groups whose entries the tests choose.
Window &window() {
  static Window &shown = make_window(300, 200);
  return shown;
}

MenuGroup &make_group(const char *caption) {
  MenuGroup &group = make<MenuGroup>();
  group.create(caption);
  return group;
}

HMENU popup(MenuGroup &group) {
  return group.p.popup;
}

// What the system sends when the user chooses the entry.
void choose(MenuControl &entry) {
  PostMessageA(window().p.hwnd, WM_COMMAND, MAKEWPARAM(entry.p.id, 0), 0);
  rig::pump();
}

UINT native_state(MenuControl &entry) {
  return GetMenuState(entry.p.parent, entry.p.id, MF_BYCOMMAND);
}

std::string caption_at(HMENU menu, int position) {
  char text[256] = "";
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// Whether the menu bar's entry at `position` shows something other than the bar's colour.
bool caption_drawn(HWND window, int position) {
  RECT item{};
  if (!GetMenuItemRect(window, GetMenu(window), position, &item)) return false;
  HDC screen = GetDC(nullptr);
  COLORREF bar = GetPixel(screen, item.left, item.top);
  bool drawn = false;
  for (int y = item.top; y < item.bottom && !drawn; y++)
    for (int x = item.left; x < item.right && !drawn; x++) drawn = GetPixel(screen, x, y) != bar;
  ReleaseDC(nullptr, screen);
  return drawn;
}

TEST(MenuBar, ShownByTheFirstGroupAndKeepingTheClientSize) {
  Window &w = make_window(320, 180);
  HWND hwnd = w.p.hwnd;
  EXPECT_FALSE(w.menu.visible());

  MenuGroup &file = make_group("&File");
  MenuItem &quit = make<MenuItem>();
  quit.create("Quit");
  file.attach(quit);
  w.attach(file);
  EXPECT_TRUE(w.menu.visible());
  EXPECT_EQ(GetMenu(hwnd), w.p.menubar);
  EXPECT_EQ(GetMenu(w.p.twin), w.p.menubar);
  EXPECT_EQ(GetSubMenu(w.p.menubar, 0), popup(file));
  EXPECT_EQ(caption_at(w.p.menubar, 0), "&File");
  EXPECT_EQ(file.p.parent, nullptr); // a group on the bar records no parent

  struct Step {
    const char *what;
    void (*act)(Window &);
    bool visible;
  } steps[] = {
      {"hide", [](Window &shown) { shown.menu.hide(); }, false},
      {"show", [](Window &shown) { shown.menu.show(true); }, true},
      {"show(false)", [](Window &shown) { shown.menu.show(false); }, false},
      {"show again", [](Window &shown) { shown.menu.show(true); }, true},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    RECT before = rig::window_rect(hwnd);
    step.act(w);
    EXPECT_EQ(w.menu.visible(), step.visible);
    EXPECT_EQ(GetMenu(w.p.twin) != nullptr, step.visible);
    RECT client = rig::client_rect(hwnd);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 180);
    RECT after = rig::window_rect(hwnd);
    EXPECT_NE(after.bottom - after.top, before.bottom - before.top); // the frame took the bar
  }

  MenuGroup &help = make_group("&Help");
  ASSERT_TRUE(rig::wait_until([&] { return caption_drawn(hwnd, 0); }));
  w.attach(help);
  EXPECT_EQ(GetMenuItemCount(w.p.menubar), 2);
  EXPECT_EQ(caption_at(w.p.menubar, 1), "&Help");
  EXPECT_EQ(rig::client_rect(hwnd).bottom, 180);
  EXPECT_TRUE(rig::wait_until([&] { return caption_drawn(hwnd, 1); })); // on screen too
}

// A bar too narrow for its groups wraps onto more lines. The window grows by them: the client
// area asked for is the one shown, as groups are attached, on resize and with the status bar.
TEST(MenuBar, ABarOnMoreLinesKeepsTheClientSize) {
  Window &w = make_window(120, 100);
  HWND hwnd = w.p.hwnd;
  auto client_is = [&](LONG width, LONG height) {
    RECT client = rig::client_rect(hwnd);
    return client.right == width && client.bottom == height;
  };
  for (const char *caption : {"&One", "&Two", "T&hree", "&Four", "F&ive", "&Six"}) {
    w.attach(make_group(caption));
    EXPECT_TRUE(client_is(120, 100)) << "after " << caption;
  }
  RECT first{}, last{};
  ASSERT_TRUE(GetMenuItemRect(hwnd, w.p.menubar, 0, &first));
  ASSERT_TRUE(GetMenuItemRect(hwnd, w.p.menubar, 5, &last));
  ASSERT_GT(last.top, first.top) << "the bar does not wrap";

  w.resize(120, 100);
  EXPECT_TRUE(client_is(120, 100));
  // Widths across every wrap of the bar, in steps smaller than the frame's width: the bar has
  // the lines of this window's width, not of that width less the frame.
  for (unsigned width = 60; width <= 420; width += 3) {
    w.resize(width, 100);
    EXPECT_TRUE(client_is(width, 100)) << width;
  }
  w.resize(90, 70);
  EXPECT_TRUE(client_is(90, 70));
  w.status.show(true);
  EXPECT_EQ(w.width(), 90u);
  EXPECT_EQ(w.height(), 70u);
  w.hide();
}

TEST(MenuGroup, EntriesNestedGroupsAndSeparators) {
  MenuGroup &outer = make_group("Outer");
  MenuGroup &inner = make_group("Inner");
  MenuItem &deep = make<MenuItem>();
  deep.create("Deep");
  inner.attach(deep);
  MenuSeparator &line = make<MenuSeparator>();
  MenuItem &plain = make<MenuItem>();
  plain.create(nullptr); // null: an empty caption
  outer.attach(inner);
  outer.attach(line);
  outer.attach(plain);
  window().attach(outer);

  ASSERT_EQ(GetMenuItemCount(popup(outer)), 3);
  EXPECT_EQ(GetSubMenu(popup(outer), 0), popup(inner));
  EXPECT_EQ(caption_at(popup(outer), 0), "Inner");
  EXPECT_EQ(GetMenuState(popup(outer), 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(popup(outer), 2), plain.p.id);
  EXPECT_EQ(caption_at(popup(outer), 2), "");
  EXPECT_EQ(caption_at(popup(inner), 0), "Deep");
  EXPECT_EQ(inner.p.parent, popup(outer));
  EXPECT_EQ(deep.p.parent, popup(inner));

  // A nested item is reached by its command; groups and separators raise nothing.
  rig::Recorder presses;
  deep.on_press = presses.slot();
  choose(deep);
  EXPECT_EQ(presses.calls, 1);
  EXPECT_EQ(presses.last.type, EventType::Press);
  EXPECT_EQ(presses.last.param, 0u);
  EXPECT_EQ(presses.last.widget, static_cast<Widget *>(&deep));
  choose(line);
  choose(inner);
  EXPECT_EQ(presses.calls, 1);

  // A menu entry has no window of its own.
  for (MenuControl *entry : {static_cast<MenuControl *>(&outer), static_cast<MenuControl *>(&line),
                             static_cast<MenuControl *>(&deep)}) {
    entry->hide();
    EXPECT_TRUE(entry->visible());
    EXPECT_EQ(entry->handle(), nullptr);
  }
}

TEST(MenuRadioItem, FirstCheckedOnAttachExclusiveAndRaisingOnce) {
  MenuRadioItem *items[3];
  orva::array<MenuRadioItem *> group;
  for (MenuRadioItem *&item : items) group.append(item = &make<MenuRadioItem>());
  rig::Recorder presses[3];
  MenuGroup &menu = make_group("Radio");
  for (int i = 0; i < 3; i++) {
    items[i]->on_press = presses[i].slot();
    items[i]->create(group, "choice");
    EXPECT_FALSE(items[i]->checked()); // not in a menu yet
    menu.attach(*items[i]);
  }
  window().attach(menu);

  auto marks = [&] {
    std::string shown;
    for (MenuRadioItem *item : items) shown += item->checked() ? "x" : "-";
    return shown;
  };
  EXPECT_EQ(marks(), "x--");
  EXPECT_TRUE(native_state(*items[0]) & MF_CHECKED);
  for (rig::Recorder &r : presses) EXPECT_EQ(r.calls, 0);

  choose(*items[2]);
  EXPECT_EQ(marks(), "--x");
  EXPECT_EQ(presses[2].calls, 1);
  EXPECT_EQ(presses[2].last.param, 0u);
  EXPECT_EQ(presses[2].last.widget, static_cast<Widget *>(items[2]));

  choose(*items[2]); // the checked member again
  EXPECT_EQ(marks(), "--x");
  EXPECT_EQ(presses[2].calls, 1);

  items[1]->check();
  EXPECT_EQ(marks(), "-x-");
  EXPECT_EQ(presses[1].calls, 1);
  EXPECT_EQ(presses[0].calls, 0);
}

TEST(MenuCheckItem, ChoosingTogglesAndRaisesTheNewState) {
  MenuCheckItem &item = make<MenuCheckItem>();
  rig::Recorder presses;
  item.on_press = presses.slot();
  item.create("Check");
  MenuGroup &menu = make_group("Check");
  menu.attach(item);
  window().attach(menu);
  EXPECT_FALSE(item.checked());

  choose(item);
  EXPECT_TRUE(item.checked());
  EXPECT_TRUE(native_state(item) & MF_CHECKED);
  EXPECT_EQ(presses.calls, 1);
  EXPECT_EQ(presses.last.param, 1u);
  choose(item);
  EXPECT_FALSE(item.checked());
  EXPECT_EQ(presses.calls, 2);
  EXPECT_EQ(presses.last.param, 0u);

  item.check(true);
  EXPECT_EQ(presses.calls, 3);
  item.check(true); // no change, no event
  EXPECT_EQ(presses.calls, 3);
  item.uncheck();
  EXPECT_FALSE(item.checked());
  EXPECT_EQ(presses.calls, 4);
  EXPECT_EQ(presses.last.param, 0u);
}

TEST(MenuControl, EnableAndDisableEveryKindOfEntry) {
  MenuGroup &menu = make_group("States");
  MenuItem &item = make<MenuItem>();
  MenuCheckItem &check = make<MenuCheckItem>();
  MenuRadioItem &radio = make<MenuRadioItem>();
  orva::array<MenuRadioItem *> group;
  group.append(&radio);
  item.create("Item");
  check.create("Check");
  radio.create(group, "Radio");
  for (MenuControl *entry : {static_cast<MenuControl *>(&item), static_cast<MenuControl *>(&check),
                             static_cast<MenuControl *>(&radio)})
    menu.attach(*entry);
  window().attach(menu);

  for (MenuControl *entry : {static_cast<MenuControl *>(&item), static_cast<MenuControl *>(&check),
                             static_cast<MenuControl *>(&radio)}) {
    EXPECT_TRUE(entry->enabled());
    entry->disable();
    EXPECT_FALSE(entry->enabled());
    EXPECT_TRUE(native_state(*entry) & MF_GRAYED);
    entry->enable(true);
    EXPECT_TRUE(entry->enabled());
    entry->enable(false);
    EXPECT_FALSE(entry->enabled());
    entry->enable(true);
  }
  EXPECT_TRUE(radio.checked()); // enabling leaves the check mark
}

} // namespace

// The keys that the menu loop reads once it runs, sent from a timer that the loop dispatches.
std::vector<WPARAM> menu_keys;
void CALLBACK press_menu_keys(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  for (WPARAM key : menu_keys) PostMessageA(window, WM_KEYDOWN, key, 1);
}

// Should the keys not end the menu, this does, so that a failing test does not hang.
void CALLBACK end_menu(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  EndMenu();
}

// Alt and the group's mnemonic, which opens the group on its first entry, then `keys`.
void choose_by_keyboard(Window &window, char mnemonic, std::vector<WPARAM> keys) {
  HWND hwnd = window.p.hwnd;
  menu_keys = keys;
  SetTimer(hwnd, 1, 50, press_menu_keys);
  SetTimer(hwnd, 2, 3000, end_menu);
  SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, mnemonic);
  KillTimer(hwnd, 2);
  rig::pump();
}

TEST(MenuBar, EntriesChosenWithTheKeyboardRaiseTheirEvents) {
  Window &w = make_window(200, 100);
  MenuGroup &file = make_group("&File");
  MenuItem &open = make<MenuItem>();
  MenuCheckItem &wrap = make<MenuCheckItem>();
  open.create("&Open");
  wrap.create("&Wrap");
  file.attach(open);
  file.attach(wrap);
  w.attach(file);
  rig::Recorder opened, wrapped, menu_entered;
  open.on_press = opened.slot();
  wrap.on_press = wrapped.slot();
  w.on_menu_enter = menu_entered.slot();

  choose_by_keyboard(w, 'f', {VK_RETURN});
  EXPECT_EQ(opened.calls, 1);
  EXPECT_EQ(menu_entered.calls, 1);

  choose_by_keyboard(w, 'f', {VK_DOWN, VK_RETURN});
  EXPECT_EQ(wrapped.calls, 1);
  EXPECT_EQ(wrapped.last.param, 1u);
  EXPECT_TRUE(wrap.checked());
  EXPECT_EQ(opened.calls, 1);
}
