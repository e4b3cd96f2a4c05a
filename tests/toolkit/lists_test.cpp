// lists_test.cpp -- the list view, combo box, progress bar, track bar and canvas against the
// real native controls, with their events raised by native notifications.
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace libtavo;

namespace {

// Widgets live for the whole run, as the program's do.
template <typename T>
T &make() {
  // Nothing deletes the object, so the references that windows and slots receive stay good after
  // the test body returns.
  return *new T;
}

// One shown window that every control of these tests is attached to.
Window &window() {
  // Built on the first call, which comes from inside a test and so after main has run
  // Toolkit::init. An object at namespace scope would be constructed before main and create its
  // native window too early.
  static Window *shown = [] {
    Window *w = new Window;
    w->create(0, 400, 300, "lists");
    w->show(true);
    return w;
  }();
  return *shown;
}

// Gives the control's window handle its platform type back, so that tests can send native messages
// past the toolkit.
HWND native(Widget &widget) {
  return reinterpret_cast<HWND>(widget.handle());
}

// Sends a key press to a control as the keyboard would.
void press_key(HWND control, WPARAM key) {
  // SendMessageA calls the window procedure directly, so the key reaches the control whether or
  // not it has the focus. The last parameter holds a repeat count of 1; for the release, the top
  // two bits also say that the key was down and is now going up.
  SendMessageA(control, WM_KEYDOWN, key, 1);
  SendMessageA(control, WM_KEYUP, key, 0xC0000001);
  rig::pump();
}

// --- Listbox -----------------------------------------------------------------------------

int column_count(HWND list) {
  // A list view keeps its column headers in a child window of its own, and that window is the one
  // that knows the count.
  HWND header = HWND(SendMessageA(list, LVM_GETHEADER, 0, 0));
  return int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
}

std::string column_title(HWND list, int column) {
  // The buffer starts empty, so a column that can't be read gives "" and not stray bytes.
  char text[256] = "";
  LVCOLUMNA info{};
  info.mask = LVCF_TEXT;
  info.pszText = text;
  info.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETCOLUMNA, column, LPARAM(&info));
  return text;
}

int column_width(HWND list, int column) {
  return int(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
}

// The row travels in the message's first parameter and only the column in the structure, so iItem
// stays unset. A cell without text reads as "".
std::string cell(HWND list, int row, int column) {
  char text[256] = "";
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, LPARAM(&item));
  return text;
}

int row_count(HWND list) {
  return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

// The width in pixels of the bare text, without the margins a column puts around it. Tests
// therefore ask for columns at least this wide, not exactly this wide.
int text_width(HWND list, const char *text) {
  return int(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, LPARAM(text)));
}

Listbox &make_list(unsigned flags, const char *header, const char *text) {
  Listbox &list = make<Listbox>();
  list.create(flags, 300, 200, header, text);
  window().attach(list, 0, 0);
  return list;
}

// The scroll-bar flags add their styles to the creation request, which the thread's CBT hook
// sees as asked. The list view then keeps a scroll bar in its style only while its rows need
// one, so the live style is compared without the scroll-bar bits.
TEST(Listbox, ClassStyleAndColumnsFromTheHeader) {
  // Every bit except the three known flags. The last case passes it to show that unknown bits
  // change nothing: the style equals that of flags 0.
  const unsigned other_bits =
      ~unsigned(Listbox::header | Listbox::hscroll_on | Listbox::vscroll_on);
  struct Case {
    unsigned flags;
    const char *header;
    // The cases differ by single bits. 0x5001C00D without the header flag and 0x5001800D with it
    // are 0x4000 apart, which is LVS_NOCOLUMNHEADER.
    DWORD style; // as created
    // One title for each tab-separated field, so "\t" gives two empty ones. A null or empty header
    // still makes one column, which rows need to have a cell at all.
    std::vector<std::string> titles;
  } cases[] = {
      {0, nullptr, 0x5001C00D, {""}}, // no header flag: no column header shown
      {0, "", 0x5001C00D, {""}},
      {Listbox::header, "Name\tSize", 0x5001800D, {"Name", "Size"}},
      {Listbox::hscroll_on, "", 0x5011C00D, {""}},
      {Listbox::vscroll_on, "", 0x5021C00D, {""}},
      {Listbox::header | Listbox::hscroll_on | Listbox::vscroll_on, "\t", 0x5031800D, {"", ""}},
      {other_bits, "", 0x5001C00D, {""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    DWORD asked = 0;
    Listbox *made;
    {
      // The hook has to exist before the list is created, and the block ends its life before the
      // live window is examined.
      rig::CbtHook hook;
      made = &make_list(c.flags, c.header, nullptr);
      // Other windows, such as the list view's own header, can be created in the same span, so the
      // class name picks the right one. If none matches, asked stays 0 and the comparison below
      // fails.
      for (const rig::CbtHook::Created &native_window : hook.created)
        if (native_window.class_name == "SysListView32") asked = native_window.style;
    }
    HWND hwnd = native(*made);
    EXPECT_EQ(rig::class_name(hwnd), "SysListView32");
    EXPECT_EQ(asked, c.style);
    EXPECT_EQ(rig::style(hwnd) & ~(WS_HSCROLL | WS_VSCROLL), c.style & ~(WS_HSCROLL | WS_VSCROLL));
    EXPECT_TRUE(rig::extended_style(hwnd) & WS_EX_CLIENTEDGE);
    // Full-row selection is kept inside the list view, not among the window's extended styles, so
    // it takes a message to read it.
    EXPECT_TRUE(SendMessageA(hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
    // Stops the test on a wrong count, since the loop below would then ask for columns that don't
    // exist.
    ASSERT_EQ(column_count(hwnd), int(c.titles.size()));
    for (size_t i = 0; i < c.titles.size(); i++) EXPECT_EQ(column_title(hwnd, i), c.titles[i]);
  }
}

TEST(Listbox, RowFieldsFillTheCellsOfTheirColumns) {
  Listbox &list = make_list(Listbox::header, "A\tB", nullptr);
  HWND hwnd = native(list);
  list.add_item("1\t2\t3"); // the third field has no column
  list.add_item("x");
  // A null row is still a row: the count below is 3 and its cell is empty.
  list.add_item(nullptr);
  ASSERT_EQ(row_count(hwnd), 3);
  EXPECT_EQ(cell(hwnd, 0, 0), "1");
  EXPECT_EQ(cell(hwnd, 0, 1), "2");
  EXPECT_EQ(cell(hwnd, 1, 0), "x");
  EXPECT_EQ(cell(hwnd, 1, 1), "");
  EXPECT_EQ(cell(hwnd, 2, 0), "");

  list.set_item(0, "9"); // cells beyond the given fields keep their text
  EXPECT_EQ(cell(hwnd, 0, 0), "9");
  EXPECT_EQ(cell(hwnd, 0, 1), "2");
  list.set_item(1, "y\tz");
  EXPECT_EQ(cell(hwnd, 1, 1), "z");
}

TEST(Listbox, CreateTextGivesRowsAndSizesColumnsToFit) {
  const char *longest = "a much longer first cell";
  Listbox &list = make_list(Listbox::header, "Name\tA rather long title",
                            "a much longer first cell\tx\nb\n"); // the final "\n": a last row
  HWND hwnd = native(list);
  ASSERT_EQ(row_count(hwnd), 3);
  EXPECT_EQ(cell(hwnd, 0, 1), "x");
  EXPECT_EQ(cell(hwnd, 1, 0), "b");
  EXPECT_EQ(cell(hwnd, 2, 0), "");
  // Each column must fit the wider of its title and its cells. Here the first is decided by a
  // cell, the second by its title, as its widest cell is just "x".
  EXPECT_GE(column_width(hwnd, 0), text_width(hwnd, longest));
  EXPECT_GE(column_width(hwnd, 1), text_width(hwnd, "A rather long title"));

  list.set_column_width(0, 0x10000 + 40); // only the low 16 bits count
  EXPECT_EQ(column_width(hwnd, 0), 40);
}

TEST(Listbox, SelectionRaisesOnChangeOnceForANewRow) {
  Listbox &list = make_list(Listbox::header, "Name", nullptr);
  rig::Recorder changes;
  list.on_change = changes.slot();
  EXPECT_EQ(list.get_selection(), -1); // empty list
  for (const char *row : {"a", "b", "c"}) list.add_item(row);
  EXPECT_EQ(list.get_selection(), -1); // rows, none selected

  // Selecting from the program raises the event here, unlike in the combo box and slider tests
  // below, where such moves are silent.
  list.set_selection(1);
  EXPECT_EQ(changes.calls, 1);
  EXPECT_EQ(changes.last.type, EventType::Change);
  EXPECT_EQ(changes.last.param, 1u);
  EXPECT_EQ(changes.last.widget, static_cast<Widget *>(&list));
  EXPECT_EQ(list.get_selection(), 1);

  list.set_selection(1); // already focused and selected
  EXPECT_EQ(changes.calls, 1);

  // Row 1 loses the selection as row 2 gains it, yet only the gain may count: one more call, with
  // the new row.
  list.set_selection(2);
  EXPECT_EQ(changes.calls, 2);
  EXPECT_EQ(changes.last.param, 2u);

  // Clearing the selection selects no new row, so no event is raised and the count stays at 2.
  list.set_selection(-1);
  EXPECT_EQ(changes.calls, 2);
  EXPECT_EQ(list.get_selection(), -1);
}

TEST(Listbox, KeyboardMovesTheSelectionAndEnterActivates) {
  Listbox &list = make_list(Listbox::header, "Name", "a\nb\nc");
  rig::Recorder changes, activations;
  list.on_change = changes.slot();
  list.on_activate = activations.slot();
  list.set_selection(0);
  ASSERT_EQ(changes.calls, 1);

  // The arrow key moves on from the focused row, so this also shows that set_selection(0) gave row
  // 0 the focus and not just the highlight.
  press_key(native(list), VK_DOWN);
  EXPECT_EQ(changes.calls, 2);
  EXPECT_EQ(changes.last.param, 1u);

  press_key(native(list), VK_RETURN);
  EXPECT_EQ(activations.calls, 1);
  EXPECT_EQ(activations.last.type, EventType::Activate);
  EXPECT_EQ(activations.last.param, 1u);
}

TEST(Listbox, ResetKeepsTheColumnsAndTheirWidths) {
  Listbox &list = make_list(Listbox::header, "Name\tSize", "first\t1\nsecond\t2");
  HWND hwnd = native(list);
  list.set_selection(1);
  // Taken before the reset, as the widths were fitted to rows that are about to go.
  int widths[] = {column_width(hwnd, 0), column_width(hwnd, 1)};
  list.reset();
  EXPECT_EQ(row_count(hwnd), 0);
  EXPECT_EQ(list.get_selection(), -1);
  ASSERT_EQ(column_count(hwnd), 2);
  EXPECT_EQ(column_width(hwnd, 0), widths[0]);
  EXPECT_EQ(column_width(hwnd, 1), widths[1]);
  // Numbering starts again at row 0 after a reset, and the second column still takes its field.
  list.add_item("again\t3");
  EXPECT_EQ(cell(hwnd, 0, 1), "3");
}

// --- Combobox ----------------------------------------------------------------------------

Combobox &make_combo(unsigned height) {
  // The height asked for is that of the closed box, as the height test below checks.
  Combobox &combo = make<Combobox>();
  combo.create(0, 150, height, nullptr);
  window().attach(combo, 0, 0);
  return combo;
}

// What the combo box sends its parent when the user picks an entry in its list.
void notify_selection(Combobox &combo) {
  // The message carries the control's identifier and the notification code in one parameter and
  // its window in the other. It leaves the native selection as it is, so a test can report the
  // same entry twice.
  HWND hwnd = native(combo);
  SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), CBN_SELCHANGE),
               LPARAM(hwnd));
}

TEST(Combobox, ClassStyleAndClosedHeight) {
  for (unsigned height : {20u, 24u, 31u}) {
    SCOPED_TRACE(height);
    Combobox &combo = make_combo(height);
    HWND hwnd = native(combo);
    EXPECT_EQ(rig::class_name(hwnd), "ComboBox");
    // The mask leaves bits 12 to 15 out of the comparison.
    EXPECT_EQ(rig::style(hwnd) & 0xFFFF0FFF, 0x50010203u);
    RECT rect = rig::window_rect(hwnd);
    // A drop-down combo box takes the height given at creation to include its list, so the closed
    // height has to be brought about separately. Three heights show that it follows the request
    // and not the font.
    EXPECT_EQ(rect.bottom - rect.top, LONG(height));
    EXPECT_EQ(rect.right - rect.left, 150);
  }
}

TEST(Combobox, FirstEntryIsSelectedWithoutAnEvent) {
  Combobox &combo = make_combo(24);
  rig::Recorder changes;
  combo.on_change = changes.slot();
  EXPECT_EQ(combo.get_selection(), -1);
  combo.add_item("one");
  EXPECT_EQ(combo.get_selection(), 0);
  combo.add_item("two");
  // A null text still adds an entry, as the count of 3 shows.
  combo.add_item(nullptr);
  EXPECT_EQ(combo.get_selection(), 0);
  EXPECT_EQ(SendMessageA(native(combo), CB_GETCOUNT, 0, 0), 3);

  combo.set_selection(2);
  EXPECT_EQ(combo.get_selection(), 2);
  // After a reset the box is as empty as a new one, so the next entry added is selected again.
  combo.reset();
  EXPECT_EQ(combo.get_selection(), -1);
  combo.add_item("again");
  EXPECT_EQ(combo.get_selection(), 0);
  // Checked once at the end, this covers the first entry's selection, set_selection and reset
  // together.
  EXPECT_EQ(changes.calls, 0);
}

TEST(Combobox, OnChangeOnlyForAnotherEntry) {
  Combobox &combo = make_combo(24);
  rig::Recorder changes;
  combo.on_change = changes.slot();
  // Adding "one" selects it silently, so index 0 is already the known selection when the first
  // notification arrives.
  for (const char *entry : {"one", "two", "three"}) combo.add_item(entry);

  notify_selection(combo); // the selected entry picked again
  EXPECT_EQ(changes.calls, 0);

  // The native box moves its own selection and notifies its parent itself, so this takes the whole
  // path from key to event.
  press_key(native(combo), VK_DOWN);
  EXPECT_EQ(combo.get_selection(), 1);
  EXPECT_EQ(changes.calls, 1);
  EXPECT_EQ(changes.last.type, EventType::Change);
  EXPECT_EQ(changes.last.param, 1u);
  EXPECT_EQ(changes.last.widget, static_cast<Widget *>(&combo));

  // Index 1 was reported by the key press, so hearing of it again raises nothing.
  notify_selection(combo);
  EXPECT_EQ(changes.calls, 1);
}

// --- Progressbar -------------------------------------------------------------------------

TEST(Progressbar, ProgressIsClampedTo100) {
  Progressbar &bar = make<Progressbar>();
  bar.create(0, 200, 16);
  window().attach(bar, 0, 0);
  HWND hwnd = native(bar);
  EXPECT_EQ(rig::class_name(hwnd), "msctls_progress32");
  EXPECT_EQ(rig::style(hwnd), 0x50000001u);
  // FALSE asks for the upper limit and TRUE for the lower one.
  EXPECT_EQ(SendMessageA(hwnd, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageA(hwnd, PBM_GETRANGE, TRUE, 0), 0);

  struct Case {
    unsigned value, shown;
  } cases[] = {{0, 0}, {42, 42}, {100, 100}, {101, 100}, {250, 100}, {UINT_MAX, 100}};
  // UINT_MAX would be -1 as a signed position, so the value has to be limited while still
  // unsigned.
  for (const Case &c : cases) {
    bar.set_progress(c.value);
    EXPECT_EQ(SendMessageA(hwnd, PBM_GETPOS, 0, 0), LRESULT(c.shown)) << c.value;
    // The getter answers the limited value, not the one asked for: 100 after 101.
    EXPECT_EQ(bar.get_progress(), c.shown) << c.value;
  }
}

// --- Slider ------------------------------------------------------------------------------

TEST(Slider, RangeAndPageSizeFollowTheLength) {
  // Positions run from 0 to length - 1 and a page is length / 8 rounded down: 7 gives 6 and 0, 256
  // gives 255 and 32.
  struct Case {
    unsigned length;
    LRESULT maximum, page;
  } cases[] = {
      {0, 0, 0}, // taken as 1
      {1, 0, 0},
      {7, 6, 0},
      {8, 7, 1},
      {256, 255, 32},
      {65536, 65535, 8192},
      {100000, 99999, 12500}, // beyond 16 bits the whole range still counts
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    Slider &slider = make<Slider>();
    slider.create(0, 200, 30, c.length);
    HWND hwnd = native(slider);
    EXPECT_EQ(SendMessageA(hwnd, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(hwnd, TBM_GETRANGEMAX, 0, 0), c.maximum);
    EXPECT_EQ(SendMessageA(hwnd, TBM_GETPAGESIZE, 0, 0), c.page);
    EXPECT_EQ(slider.get_position(), 0u);
  }
}

TEST(Slider, ClassAndStyle) {
  struct Case {
    unsigned flags;
    // Only the vertical flag matters: it adds 0x2 (TBS_VERT), while bits 1 and 4 leave the style
    // of flags 0.
    DWORD style;
  } cases[] = {{0, 0x50010018}, {Slider::vertical, 0x5001001A}, {1 | 4, 0x50010018}};
  for (const Case &c : cases) {
    Slider &slider = make<Slider>();
    slider.create(c.flags, 30, 30, 10);
    EXPECT_EQ(rig::class_name(native(slider)), "msctls_trackbar32");
    EXPECT_EQ(rig::style(native(slider)), c.style) << c.flags;
  }
}

TEST(Slider, MovesByTheUserRaiseOnChangeAndProgramMovesDoNot) {
  for (unsigned flags : {0u, Slider::vertical}) { // horizontal and vertical scroll messages
    SCOPED_TRACE(flags);
    Slider &slider = make<Slider>();
    rig::Recorder changes;
    // Connected before create, so an event raised during creation or attaching would be counted
    // too.
    slider.on_change = changes.slot();
    slider.create(flags, 200, 200, 256);
    // A track bar reports its moves to its parent window, so it must be attached before keys can
    // raise events.
    window().attach(slider, 0, 0);
    HWND hwnd = native(slider);

    slider.set_position(5);
    EXPECT_EQ(slider.get_position(), 5u);
    EXPECT_EQ(changes.calls, 0);

    // One key press is one step, from 5 to 6. On a vertical bar, down is the direction of rising
    // positions.
    press_key(hwnd, flags ? VK_DOWN : VK_RIGHT);
    EXPECT_EQ(slider.get_position(), 6u);
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(changes.last.type, EventType::Change);
    EXPECT_EQ(changes.last.param, 6u);
    EXPECT_EQ(changes.last.widget, static_cast<Widget *>(&slider));

    // A drag that ends where it began.
    SendMessageA(GetParent(hwnd), flags ? WM_VSCROLL : WM_HSCROLL, TB_ENDTRACK, LPARAM(hwnd));
    // The position is still the 6 already reported, so the end of the drag adds no event.
    EXPECT_EQ(changes.calls, 1);

    // Put beyond its end, it stays at the end: a key that cannot move it further is no change.
    slider.set_position(1000);
    // Length 256 ends at 255. That limited value must also be the one remembered: were it 1000,
    // the next key would find 255, take it for a change and raise an event.
    EXPECT_EQ(slider.get_position(), 255u);
    press_key(hwnd, flags ? VK_DOWN : VK_RIGHT);
    EXPECT_EQ(changes.calls, 1);
  }
}

// --- Canvas ------------------------------------------------------------------------------

// The colour on screen at (x, y) of the canvas, once it has painted.
COLORREF pixel_on_screen(Canvas &canvas, int x, int y) {
  HWND hwnd = native(canvas);
  // Paints at once if any part is waiting to be redrawn, and pump then handles what is still
  // queued. Without this the pixel could show the previous picture.
  UpdateWindow(hwnd);
  rig::pump();
  HDC dc = GetDC(hwnd);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return colour;
}

bool all_black(Canvas &canvas) {
  // The pitch counts bytes and a pixel takes 4, so a 40 by 30 canvas has 160 / 4 * 30 = 1200 of
  // them. With no picture the count is 0 and the null buffer is never read.
  for (unsigned i = 0; i < canvas.pitch() / 4 * canvas.height(); i++)
    if (canvas.buffer()[i]) return false;
  return true;
}

TEST(Canvas, BlackAtFirstShowsWrittenPixelsAndResizeClears) {
  Canvas &canvas = make<Canvas>();
  canvas.create(0, 40, 30);
  window().attach(canvas, 10, 10);
  HWND hwnd = native(canvas);
  EXPECT_EQ(rig::class_name(hwnd), "tavo_window");
  // WS_CLIPSIBLINGS is masked out, so the test holds whether or not the window has it.
  EXPECT_EQ(rig::style(hwnd) & ~WS_CLIPSIBLINGS, DWORD(WS_CHILD | WS_VISIBLE));
  ASSERT_NE(canvas.buffer(), nullptr);
  EXPECT_EQ(canvas.pitch(), 160u);
  EXPECT_EQ(canvas.width(), 40u);
  EXPECT_EQ(canvas.height(), 30u);
  EXPECT_TRUE(all_black(canvas));
  EXPECT_EQ(pixel_on_screen(canvas, 3, 2), RGB(0, 0, 0));

  // Row 2, column 3: 2 * 160 / 4 + 3 = 83. Three different channel values would expose swapped red
  // and blue, as a COLORREF keeps red in its lowest byte while the buffer keeps blue there.
  canvas.buffer()[2 * canvas.pitch() / 4 + 3] = 0x00FF8010; // red ff, green 80, blue 10
  // Writing to the buffer only changes memory; the redraw brings it to the screen.
  canvas.redraw();
  EXPECT_EQ(pixel_on_screen(canvas, 3, 2), RGB(0xFF, 0x80, 0x10));
  EXPECT_EQ(pixel_on_screen(canvas, 4, 2), RGB(0, 0, 0));

  for (unsigned width : {40u, 24u}) { // the same size and another: the picture is lost
    // Buffer and pitch are asked for again on each pass, because the resize at the end of the
    // previous one may have replaced both.
    canvas.buffer()[2 * canvas.pitch() / 4 + 3] = 0x00FFFFFF;
    canvas.redraw();
    // The pixel must be seen white first, or black after the resize would prove nothing.
    ASSERT_EQ(pixel_on_screen(canvas, 3, 2), RGB(0xFF, 0xFF, 0xFF));
    canvas.resize(width, 20);
    EXPECT_EQ(canvas.pitch(), width * 4);
    EXPECT_EQ(canvas.height(), 20u);
    EXPECT_EQ(rig::client_rect(hwnd).right, LONG(width));
    EXPECT_TRUE(all_black(canvas));
    EXPECT_EQ(pixel_on_screen(canvas, 3, 2), RGB(0, 0, 0)) << width;
  }
}

TEST(Canvas, APictureTooLargeToHoldLeavesNoBufferAndPaintsBlack) {
  Canvas &canvas = make<Canvas>();
  canvas.create(0, 20, 20);
  window().attach(canvas, 100, 10);
  canvas.buffer()[0] = 0x00FFFFFF;
  canvas.redraw();
  ASSERT_EQ(pixel_on_screen(canvas, 0, 0), RGB(0xFF, 0xFF, 0xFF));

  // 4 GiB and 64 KiB of pixels: counted in 32 bits, the bytes would wrap to 64 KiB.
  canvas.resize(65537, 16384);
  // Without a picture the buffer is null and all three sizes are 0 together, so code that loops by
  // the sizes touches no memory.
  EXPECT_EQ(canvas.buffer(), nullptr);
  EXPECT_EQ(canvas.pitch(), 0u);
  EXPECT_EQ(canvas.width(), 0u);
  EXPECT_EQ(canvas.height(), 0u);
  // The window outlives its picture and must still paint itself, or the white pixel from before
  // would stay.
  EXPECT_EQ(pixel_on_screen(canvas, 0, 0), RGB(0, 0, 0));

  canvas.resize(20, 20); // a size that fits gets a picture again
  ASSERT_NE(canvas.buffer(), nullptr);
  EXPECT_EQ(canvas.pitch(), 80u);
}

} // namespace
