// window_test.cpp -- the GTK window: its exact client area, its place on the screen, title, status
// bar, menu bar, background, opacity, icon, Tab order, panels, and the close box and keys, read
// back from GTK and the X display.
#include "tests/toolkit/gtk/rig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace libtavo;
using rig::make;

namespace {

// The window's frame on the screen: without a window manager GTK's own window is all of it.
GdkRectangle frame_of(Window &window) {
  // A widget has a GDK window only once it is realized, so callers show the window before asking
  // for its frame.
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(window.p.window), &frame);
  return frame;
}

// Only the size of monitor 0 enters the centring sums below, never its origin, so they hold where
// that monitor starts at 0, 0.
GdkRectangle screen() {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &geometry);
  return geometry;
}

TEST(GtkWindow, CentredOrAtTheWorkAreaCornerWithExactlyTheClientAreaAskedFor) {
  // The 1 x 1 row checks that nothing in the window forces a larger client area, and style 0
  // stands for a window that is not centred.
  struct Row {
    unsigned style, width, height;
  } rows[] = {{Window::center, 535, 205}, {0, 300, 100}, {Window::center, 1, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << ", style " << row.style);
    Window &window = make<Window>();
    window.create(row.style, row.width, row.height, "Placed");
    EXPECT_FALSE(window.visible());
    EXPECT_EQ(window.width(), row.width); // asked for before it is on screen
    ASSERT_TRUE(rig::show_and_wait(window));
    // The allocation is what GTK really gave the client widget, so it is checked as well as the
    // toolkit's own width and height.
    EXPECT_EQ(gtk_widget_get_allocated_width(window.p.client), int(row.width));
    EXPECT_EQ(gtk_widget_get_allocated_height(window.p.client), int(row.height));
    EXPECT_EQ(window.width(), row.width);
    EXPECT_EQ(window.height(), row.height);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window.p.window)), "Placed");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window.p.window)));
    GdkRectangle frame = frame_of(window);
    if (row.style == Window::center) {
      // Integer division drops the remainder: on a 1280 pixel wide screen a 535 wide frame goes to
      // (1280 - 535) / 2 = 372.
      EXPECT_EQ(frame.x, (screen().width - frame.width) / 2);
      EXPECT_EQ(frame.y, (screen().height - frame.height) / 2);
    } else {
      EXPECT_EQ(frame.x, 0);
      EXPECT_EQ(frame.y, 0);
    }
    window.hide();
    EXPECT_FALSE(window.visible());
  }
}

TEST(GtkWindow, ARequestLargerThanTheScreenIsCutToIt) {
  Window &window = make<Window>();
  // Both sides exceed the screen by 100, so centring the uncut size would give -50, -50; the size
  // has to be cut before the place is worked out.
  window.create(Window::center, screen().width + 100, screen().height + 100, "Huge");
  ASSERT_TRUE(rig::show_and_wait(window));
  GdkRectangle frame = frame_of(window);
  EXPECT_EQ(frame.x, 0);
  EXPECT_EQ(frame.y, 0);
  EXPECT_EQ(frame.width, screen().width);
  EXPECT_EQ(frame.height, screen().height);
  window.hide();
}

std::string status_text(Window &window) {
  GtkWidget *area = gtk_statusbar_get_message_area(GTK_STATUSBAR(window.p.statusbar));
  GList *children = gtk_container_get_children(GTK_CONTAINER(area));
  std::string text = children ? rig::text_of(GTK_WIDGET(children->data)) : "<none>";
  g_list_free(children);
  return text;
}

// The window grows by each bar and the client area keeps its size.
TEST(GtkWindow, StatusBarAndMenuBarAddTheirHeightToTheWindowOnly) {
  Window &window = make<Window>();
  window.create(Window::center, 400, 200, "Bars");
  ASSERT_TRUE(rig::show_and_wait(window));
  // The height without bars is the base that each later height is measured against.
  int bare = frame_of(window).height;
  // GTK resizes the window while events are dispatched, not within the call that shows a bar, so
  // the height is polled for up to 2 seconds.
  auto settled = [&](int height) {
    return rig::wait_until([&] { return frame_of(window).height == height; }, 2);
  };

  window.status.set_text("Ready");
  window.status.show(true);
  EXPECT_TRUE(gtk_widget_get_visible(window.p.statusbar));
  EXPECT_EQ(status_text(window), "Ready");
  int bar = 0;
  // The bar's height depends on theme and font, so its natural height is asked of GTK instead of
  // written here as a number.
  gtk_widget_get_preferred_height(window.p.statusbar, nullptr, &bar);
  // With a height of 0 the next check would pass without the window having grown at all.
  EXPECT_GT(bar, 0);
  EXPECT_TRUE(settled(bare + bar));
  EXPECT_EQ(window.height(), 200u);
  EXPECT_TRUE(rig::placed(window.p.client, window.p.window, {0, 0, 400, 200}));

  MenuGroup &group = make<MenuGroup>();
  group.create("&File");
  // Attaching the first group is enough to bring up the menu bar; nothing here calls show on it.
  window.attach(group);
  EXPECT_TRUE(window.menu.visible());
  int menu = 0;
  gtk_widget_get_preferred_height(window.p.menubar, nullptr, &menu);
  EXPECT_TRUE(settled(bare + bar + menu));
  // Only the menu bar lies above the client area, so the client moves down by the menu's height
  // and the status bar adds nothing to y.
  EXPECT_TRUE(rig::placed(window.p.client, window.p.window, {0, menu, 400, 200}));

  // Still centred with the bars.
  GdkRectangle frame = frame_of(window);
  EXPECT_EQ(frame.y, (screen().height - frame.height) / 2);

  window.status.hide();
  window.menu.hide();
  // With both bars gone the frame must return to its first height, so no room is left behind.
  EXPECT_TRUE(settled(bare));
  EXPECT_EQ(window.width(), 400u);
  EXPECT_EQ(window.height(), 200u);
  window.hide();
}

// The window takes what the widest bar needs; the client area keeps the width asked for.
TEST(GtkWindow, BarsWiderThanTheClientAreaLeaveItItsWidth) {
  Window &window = make<Window>();
  window.create(0, 60, 40, "Narrow");
  // The bars are filled before the window is first shown, so its very first layout already has to
  // cope with them.
  for (const char *caption : {"&One", "&Two", "T&hree"}) {
    MenuGroup &group = make<MenuGroup>();
    group.create(caption);
    window.attach(group);
  }
  window.status.set_text("A note far wider than the window asked for");
  window.status.show(true);
  ASSERT_TRUE(rig::show_and_wait(window));
  int menu = 0;
  gtk_widget_get_preferred_height(window.p.menubar, nullptr, &menu);
  EXPECT_TRUE(rig::placed(window.p.client, window.p.window, {0, menu, 60, 40}));
  // This shows that the bars really needed more than 60 pixels; otherwise the client's width would
  // have been under no pressure.
  EXPECT_GT(frame_of(window).width, 60);
  EXPECT_EQ(window.width(), 60u);
  window.hide();
}

TEST(GtkWindow, BackgroundColourOpacityAndIcon) {
  Window &window = make<Window>();
  window.create(0, 120, 80, "Looks");
  ASSERT_TRUE(rig::show_and_wait(window));
  window.set_background_color(200, 100, 50);
  // The point is the middle of the 120 x 80 window. In hex 200, 100, 50 are C8, 64, 32, read back
  // as 0xC86432.
  EXPECT_EQ(rig::Picture(window.p.window).at(60, 40), 0xC86432u);
  window.set_background_color(10, 20, 30); // replaces the colour
  EXPECT_EQ(rig::Picture(window.p.window).at(60, 40), 0x0A141Eu);

  window.set_opacity(128);
  // 128 / 255 is about 0.502, and the tolerance leaves room for rounding on the way. Full opacity
  // below has to come back as exactly 1.
  EXPECT_NEAR(gtk_widget_get_opacity(window.p.window), 128 / 255.0, 0.01);
  window.set_opacity(255);
  EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(window.p.window), 1.0);

  // Pixels are 0xAARRGGBB. The half transparent red and the fully transparent blue would come back
  // changed if the colours were multiplied by their alpha.
  const uint32_t pixels[4] = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF102030};
  window.set_icon(2, 2, pixels);
  GdkPixbuf *icon = gtk_window_get_icon(GTK_WINDOW(window.p.window));
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(gdk_pixbuf_get_width(icon), 2);
  const guchar *bytes = gdk_pixbuf_get_pixels(icon);
  // Rows of a pixbuf may be padded, so the next row is found by the stride and not by width * 4.
  int stride = gdk_pixbuf_get_rowstride(icon);
  for (int i = 0; i < 4; i++) {
    // Pixel i lies in row i / 2 and column i % 2, four bytes each in the order R, G, B, A. For i =
    // 3 that is stride + 4, where 10 20 30 FF gives 0xFF102030.
    const guchar *pixel = bytes + (i / 2) * stride + (i % 2) * 4;
    uint32_t argb = uint32_t(pixel[3]) << 24 | pixel[0] << 16 | pixel[1] << 8 | pixel[2];
    EXPECT_EQ(argb, pixels[i]) << i;
  }
  window.hide();
}

TEST(GtkWindow, ControlsTakeTheirPlacesAndTheFocusChainTheOrderOfAttach) {
  Window &window = make<Window>();
  window.create(0, 300, 200, "Tab");
  Button &a = make<Button>(), &b = make<Button>(), &c = make<Button>();
  // Created in reverse, attached in order, placed against the order: attach decides.
  c.create(0, 50, 20, "c");
  b.create(0, 50, 20, "b");
  a.create(0, 50, 20, "a");
  // Sorted by y the places would give a, c, b and sorted by x they would give b, c, a, so a chain
  // built from positions fails the check.
  window.attach(a, 200, 0);
  window.attach(b, 10, 100);
  window.attach(c, 100, 50);
  // Moving an attached control changes its place but must leave its turn in the focus chain alone.
  window.move(b, 20, 110);
  GList *chain = nullptr;
  // GTK marks the focus chain calls as deprecated; the warning is silenced around this one call
  // only.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(window.p.client), &chain));
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::vector<GtkWidget *> order;
  for (GList *link = chain; link; link = link->next) order.push_back(GTK_WIDGET(link->data));
  g_list_free(chain);
  EXPECT_EQ(order, (std::vector<GtkWidget *>{rig::native(a), rig::native(b), rig::native(c)}));

  ASSERT_TRUE(rig::show_and_wait(window));
  EXPECT_TRUE(rig::placed(rig::native(b), window.p.client, {20, 110, 50, 20}));
  window.hide();
}

TEST(GtkWindow, AnEmbeddedWindowBecomesAPanelOfItsClientArea) {
  Window &outer = make<Window>(), &panel = make<Window>(), &never_created = make<Window>();
  outer.create(0, 400, 300, "Outer");
  panel.create(0, 150, 80, "Panel");
  Label &label = make<Label>();
  label.create(0, 100, 20, "inside");
  panel.attach(label, 5, 5);
  outer.attach(panel, 10, 20);
  outer.attach(never_created, 0, 0); // nothing to embed
  ASSERT_TRUE(rig::show_and_wait(outer));
  // The panel's layout now hangs in the outer client area and no longer in the panel's own
  // top-level window.
  EXPECT_EQ(gtk_widget_get_parent(panel.p.layout), outer.p.client);
  EXPECT_TRUE(rig::placed(panel.p.client, outer.p.client, {10, 20, 150, 80}));
  // Offsets add up through the nesting: the panel at 10, 20 and the label at 5, 5 inside it give
  // 15, 25.
  EXPECT_TRUE(rig::placed(rig::native(label), outer.p.client, {15, 25, 100, 20}));
  outer.move(panel, 30, 40);
  ASSERT_TRUE(
      rig::wait_until([&] { return rig::place_in(panel.p.client, outer.p.client).x == 30; }));
  // The panel's own top-level window must stay hidden, or an empty second window would appear on
  // the screen.
  EXPECT_FALSE(gtk_widget_get_visible(panel.p.window));
  outer.hide();
}

TEST(GtkWindow, CloseBoxAsksTheHandlerAndKeysCarryTheirCodes) {
  Window &window = make<Window>();
  window.create(0, 200, 100, "Close");
  ASSERT_TRUE(rig::show_and_wait(window));
  gtk_window_close(GTK_WINDOW(window.p.window)); // no handler: nothing happens
  // The close request is delivered through the event loop, so without pumping the window would
  // still be visible whatever the toolkit did with it.
  rig::pump();
  EXPECT_TRUE(window.visible());
  rig::Recorder closed, down, up;
  window.on_close = closed.slot();
  window.on_key_down = down.slot();
  window.on_key_up = up.slot();
  gtk_window_close(GTK_WINDOW(window.p.window));
  rig::pump();
  EXPECT_EQ(closed.calls, 1);
  EXPECT_EQ(closed.last.type, EventType::Close);
  EXPECT_TRUE(window.visible()); // the handler decides; this one leaves it open

  rig::send_key(window, GDK_KEY_PRESS, GDK_KEY_a);
  rig::send_key(window, GDK_KEY_RELEASE, GDK_KEY_F13); // no code of the toolkit's
  EXPECT_EQ(down.calls, 1);
  EXPECT_EQ(down.last.type, EventType::KeyDown);
  // Letters count up from 37 for a, as the key table test at the end checks.
  EXPECT_EQ(down.last.param, 37u);
  EXPECT_EQ(up.calls, 1);
  // A key without a code still reaches the handler, with 0 as its parameter.
  EXPECT_EQ(up.last.param, 0u);
  window.hide();
}

// A window that keeps the status bar's room has it below the client area from the start: the
// bar then shows and goes without moving or sizing the window, wherever it was put.
TEST(GtkWindow, KeptRoomLetsTheStatusBarComeAndGoWithoutMovingOrSizingTheWindow) {
  Window &window = make<Window>();
  window.create(Window::center | Window::status_room, 400, 200, "Room");
  window.status.set_text("Note");
  ASSERT_TRUE(rig::show_and_wait(window));
  // A place away from the centre makes it visible if showing the bar were to centre the window
  // again.
  window.move(37, 41);
  ASSERT_TRUE(
      rig::wait_until([&] { return frame_of(window).x == 37 && frame_of(window).y == 41; }));
  GdkRectangle before = frame_of(window);
  EXPECT_EQ(before.width, 400);
  // The bar is not shown yet, so the height beyond 200 is the room kept for it.
  EXPECT_GT(before.height, 200);
  // The second show follows a hide, which catches anything that hiding leaves changed.
  for (bool shown : {true, false, true}) {
    window.status.show(shown);
    EXPECT_EQ(window.status.visible(), shown);
    ASSERT_TRUE(
        rig::wait_until([&] { return gtk_widget_get_mapped(window.p.statusbar) == shown; }));
    // A resize set off by the bar may still be queued once its mapping has changed; it has to be
    // dispatched before the frame is compared.
    rig::pump();
    GdkRectangle now = frame_of(window);
    EXPECT_TRUE(now.x == before.x && now.y == before.y && now.width == before.width &&
                now.height == before.height)
        << shown << ": " << now.x << ", " << now.y << ", " << now.width << " x " << now.height;
    EXPECT_TRUE(rig::placed(window.p.client, window.p.window, {0, 0, 400, 200})) << shown;
    EXPECT_EQ(window.height(), 200u);
  }
  // The bar lies in the room.
  rig::Place bar = rig::place_in(window.p.statusbar, window.p.window);
  EXPECT_GE(bar.y, 200);
  EXPECT_GT(bar.height, 0);
  EXPECT_LE(bar.y + bar.height, before.height);
  window.hide();
}

TEST(GtkKeys, TableOfTheKeysTheToolkitNames) {
  // Each row is a run of consecutive GDK keys whose codes rise in step from `code`: F12 is 2 + 11
  // = 13, 9 is 18 + 8 = 26. 0 has its own row since its code follows that of 9, and both letter
  // cases share their codes.
  struct Row {
    guint first, last;
    uint16_t code;
  } rows[] = {
      {GDK_KEY_Escape, GDK_KEY_Escape, 1}, {GDK_KEY_F1, GDK_KEY_F12, 2},
      {GDK_KEY_1, GDK_KEY_9, 18},          {GDK_KEY_0, GDK_KEY_0, 27},
      {GDK_KEY_a, GDK_KEY_z, 37},          {GDK_KEY_A, GDK_KEY_Z, 37},
      {GDK_KEY_Up, GDK_KEY_Up, 89},        {GDK_KEY_Down, GDK_KEY_Down, 90},
      {GDK_KEY_Left, GDK_KEY_Left, 91},    {GDK_KEY_Right, GDK_KEY_Right, 92},
      {GDK_KEY_Tab, GDK_KEY_Tab, 93},      {GDK_KEY_Return, GDK_KEY_Return, 94},
      {GDK_KEY_space, GDK_KEY_space, 95},
  };
  for (const Row &row : rows)
    for (guint key = row.first; key <= row.last; key++)
      EXPECT_EQ(pToolkit::translate_key(key), row.code + (key - row.first)) << key;
  // The codes must also agree with the names kept elsewhere: q is 37 + 16 = 53.
  EXPECT_STREQ(orva::key_name(pToolkit::translate_key(GDK_KEY_q)), "q");
  EXPECT_STREQ(orva::key_name(pToolkit::translate_key(GDK_KEY_F12)), "f12");
  // 0 means that the toolkit has no code for the key. The keypad's Enter is among these and is not
  // taken for Return.
  for (guint other : {guint(GDK_KEY_F13), guint(GDK_KEY_Shift_L), guint(GDK_KEY_KP_Enter),
                      guint(GDK_KEY_comma), 0u})
    EXPECT_EQ(pToolkit::translate_key(other), 0) << other;
}

} // namespace
