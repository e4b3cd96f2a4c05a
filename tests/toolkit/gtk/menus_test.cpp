// menus_test.cpp -- the GTK menus: the bar, the groups' menus and their items as GTK holds them,
// captions with their mnemonics, marks, greyed entries, and entries chosen as GTK delivers them.
#include "tests/toolkit/gtk/rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace libtavo;
using rig::make;

namespace {

// Builds menus through the toolkit's classes, then reads the GTK widgets behind them (`p.menubar`,
// `p.menu`, `p.item`) to check structure, captions and marks. Input enters at GTK's end, by
// activating or selecting items, and Recorder slots catch the toolkit events that come out. The
// first two tests share the window that `window()` creates and shows on its first call; the first
// expects exactly one entry in that bar, so it must run before another group is attached there.
// The third uses a window of its own, whose bar holds just its two groups.
Window &window() {
  static Window &shown = []() -> Window & {
    Window &w = make<Window>();
    w.create(Window::center, 300, 200, "menus");
    rig::show_and_wait(w);
    return w;
  }();
  return shown;
}

MenuGroup &make_group(const char *caption) {
  MenuGroup &group = make<MenuGroup>();
  group.create(caption);
  return group;
}

// The list's nodes belong to the caller, the widgets in it to the container: the list is freed and
// the widgets are not. The pointers last only while the shell keeps its items.
std::vector<GtkWidget *> items_of(GtkWidget *shell) {
  std::vector<GtkWidget *> items;
  GList *children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList *link = children; link; link = link->next) items.push_back(GTK_WIDGET(link->data));
  g_list_free(children);
  return items;
}

// An item's caption as GTK holds it, with "_" before its mnemonic.
std::string caption_of(GtkWidget *item) {
  // GTK returns null for an item whose child is not a label, and a std::string cannot be built
  // from null.
  const char *label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return label ? label : "";
}

TEST(GtkMenus, TheBarGroupsSubmenusItemsAndSeparatorsAsGtkHoldsThem) {
  // A single "&" marks the mnemonic and "&&" stands for a plain "&", so "&Recent && old" must
  // reach GTK as "_Recent & old".
  MenuGroup &file = make_group("&File"), &recent = make_group("&Recent && old");
  MenuItem &first = make<MenuItem>(), &quit = make<MenuItem>();
  MenuSeparator &line = make<MenuSeparator>();
  MenuCheckItem &check = make<MenuCheckItem>();
  MenuRadioItem &radio = make<MenuRadioItem>();
  orva::array<MenuRadioItem *> radios;
  radios.append(&radio);
  first.create("first_name.kvt");
  quit.create("&Quit");
  check.create("&Status bar");
  radio.create(radios, "S&mall");
  recent.attach(first);
  file.attach(recent);
  file.attach(line);
  file.attach(check);
  file.attach(radio);
  file.attach(quit);
  window().attach(file);

  EXPECT_TRUE(gtk_widget_get_visible(window().p.menubar));
  std::vector<GtkWidget *> bar = items_of(window().p.menubar);
  // Fatal on a mismatch, because `bar[0]` is read next; the item count below is asserted for the
  // same reason.
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(caption_of(bar[0]), "_File");
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(bar[0])), file.p.menu);
  std::vector<GtkWidget *> items = items_of(file.p.menu);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(caption_of(items[0]), "_Recent & old");
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[0])), recent.p.menu);
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[1]));
  EXPECT_TRUE(GTK_IS_CHECK_MENU_ITEM(items[2]));
  // Radio entries also pass GTK's check-item type test, so the draw-as-radio flag is what tells
  // the two kinds apart.
  EXPECT_FALSE(gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(items[2])));
  EXPECT_TRUE(gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(items[3])));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[3]))); // the first member
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[2])));
  EXPECT_EQ(caption_of(items[4]), "_Quit");
  // GTK would take a single "_" as the mnemonic mark, so one that belongs to the caption has to
  // arrive doubled.
  EXPECT_EQ(caption_of(items_of(recent.p.menu)[0]), "first__name.kvt"); // a "_" of the caption
  EXPECT_EQ(check.p.item, items[2]);
}

TEST(GtkMenus, EntriesChosenAsGtkDeliversThemRaiseTheirEventsAndKeepTheirMarks) {
  MenuGroup &menu = make_group("&Choose");
  MenuItem &item = make<MenuItem>();
  MenuCheckItem &check = make<MenuCheckItem>();
  MenuRadioItem &one = make<MenuRadioItem>(), &two = make<MenuRadioItem>();
  MenuSeparator &line = make<MenuSeparator>();
  orva::array<MenuRadioItem *> radios;
  radios.append(&one);
  radios.append(&two);
  item.create("&Item");
  check.create("&Check");
  one.create(radios, "&One");
  two.create(radios, "&Two");
  // The casts give the braced list one element type; pointers to different classes would not
  // deduce.
  for (MenuControl *entry : {static_cast<MenuControl *>(&item), static_cast<MenuControl *>(&check),
                             static_cast<MenuControl *>(&one), static_cast<MenuControl *>(&two),
                             static_cast<MenuControl *>(&line)})
    menu.attach(*entry);
  window().attach(menu);
  rig::Recorder pressed, toggled, chosen;
  item.on_press = pressed.slot();
  check.on_press = toggled.slot();
  two.on_press = chosen.slot();
  auto choose = [](MenuControl &entry) { gtk_menu_item_activate(GTK_MENU_ITEM(entry.p.item)); };
  auto active = [](MenuControl &entry) {
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(entry.p.item)) != 0;
  };

  choose(item);
  EXPECT_EQ(pressed.calls, 1);
  EXPECT_EQ(pressed.last.widget, static_cast<Widget *>(&item));
  // The entry starts unmarked, so the first choice reports 1 and the second 0; param carries the
  // state after the change.
  for (uint32_t state : {1u, 0u}) {
    choose(check);
    EXPECT_EQ(toggled.last.param, state);
    EXPECT_EQ(active(check), state == 1);
  }
  EXPECT_EQ(toggled.calls, 2);
  // `one`, first in the array, starts checked. The first pass moves the mark to `two` and raises
  // one event; the second finds it there already.
  for (int twice = 0; twice < 2; twice++) choose(two);
  EXPECT_EQ(chosen.calls, 1); // the checked member again: nothing
  EXPECT_TRUE(active(two));
  EXPECT_FALSE(active(one));
  choose(one);
  EXPECT_TRUE(active(one));
  EXPECT_FALSE(active(two));

  check.disable();
  EXPECT_FALSE(gtk_widget_get_sensitive(check.p.item));
  check.enable(true);
  EXPECT_TRUE(gtk_widget_get_sensitive(check.p.item));
}

TEST(GtkMenus, OpeningTheBarsMenusIsOneMenuLoop) {
  Window &w = make<Window>();
  w.create(0, 200, 100, "loop");
  MenuGroup &file = make_group("&File"), &help = make_group("&Help");
  for (MenuGroup *group : {&file, &help}) {
    MenuItem &item = make<MenuItem>();
    item.create("Entry");
    group->attach(item);
    w.attach(*group);
  }
  ASSERT_TRUE(rig::show_and_wait(w));
  rig::Recorder entered;
  w.on_menu_enter = entered.slot();
  std::vector<GtkWidget *> bar = items_of(w.p.menubar);
  gtk_menu_shell_select_item(GTK_MENU_SHELL(w.p.menubar), bar[0]);
  ASSERT_TRUE(rig::wait_until([&] { return gtk_widget_get_visible(file.p.menu); }));
  // Going from one open menu to its neighbour stays inside the same loop, so `entered` must still
  // count 1 afterwards; only closing the bar and opening it again makes it 2.
  gtk_menu_shell_select_item(GTK_MENU_SHELL(w.p.menubar), bar[1]);
  ASSERT_TRUE(rig::wait_until([&] { return gtk_widget_get_visible(help.p.menu); }));
  EXPECT_EQ(entered.calls, 1);
  EXPECT_EQ(entered.last.type, EventType::MenuEnter);
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(w.p.menubar));
  rig::pump();
  gtk_menu_shell_select_item(GTK_MENU_SHELL(w.p.menubar), bar[0]);
  ASSERT_TRUE(rig::wait_until([&] { return gtk_widget_get_visible(file.p.menu); }));
  EXPECT_EQ(entered.calls, 2);
  // Closes the menu before its window is hidden, so that no menu's input grab is left for later
  // tests.
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(w.p.menubar));
  w.hide();
}

} // namespace
