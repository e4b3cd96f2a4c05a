// lists_test.cpp -- the GTK list, combo box, meter, slider and canvas: their rows, entries, ranges
// and pictures read back from GTK, and the events that the user's choices raise.
#include "tests/toolkit/gtk/rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace libtavo;
using rig::make;

namespace {

Window &window() {
  // Created and shown on the first call, then shared by all the tests of this file. Several of
  // them attach their controls at the same place, so these overlap; the checks on rows and values
  // read the GTK models and adjustments, which overlapping does not affect.
  static Window &shown = []() -> Window & {
    Window &w = make<Window>();
    w.create(0, 600, 400, "lists");
    rig::show_and_wait(w);
    return w;
  }();
  return shown;
}

GtkTreeView *tree(Listbox &list) {
  // The view is the tree view inside the scrolled window that rig::native returns for a list, so
  // the two are not interchangeable in casts.
  return GTK_TREE_VIEW(list.p.view);
}

// The list's rows, each cell as shown, "-" for a cell never written.
std::vector<std::vector<std::string>> rows_of(Listbox &list) {
  GtkTreeModel *model = gtk_tree_view_get_model(tree(list));
  std::vector<std::vector<std::string>> rows;
  GtkTreeIter row;
  // An empty model has no first row, so the loop is skipped and the result is an empty vector.
  for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    rows.emplace_back();
    for (int column = 0; column < gtk_tree_model_get_n_columns(model); column++) {
      gchar *cell = nullptr;
      // GTK returns a copy of the string, which is freed below, or null for a cell that was never
      // written. Null becomes "-" to keep it apart from a cell holding an empty text. Reading into
      // a string pointer requires every column of the model to hold strings.
      gtk_tree_model_get(model, &row, column, &cell, -1);
      rows.back().push_back(cell ? cell : "-");
      g_free(cell);
    }
  }
  return rows;
}

std::vector<std::string> titles_of(Listbox &list) {
  std::vector<std::string> titles;
  for (guint i = 0; i < gtk_tree_view_get_n_columns(tree(list)); i++)
    titles.push_back(gtk_tree_view_column_get_title(gtk_tree_view_get_column(tree(list), i)));
  return titles;
}

using Rows = std::vector<std::vector<std::string>>;

// Line breaks separate rows and tabs separate cells, in the header as in the text. In the second
// case "a\t1\nb" gives the rows a, 1 and b with its second cell unwritten. Without a header there
// is still one column, with an empty title.
TEST(GtkListbox, ColumnsFromTheHeaderAndRowsFromTheText) {
  struct Row {
    unsigned flags;
    const char *header, *text;
    std::vector<std::string> titles;
    Rows rows;
  } cases[] = {
      {0, nullptr, nullptr, {""}, {}},
      {Listbox::header, "Name\tSize", "a\t1\nb", {"Name", "Size"}, {{"a", "1"}, {"b", "-"}}},
      // a text ending in "\n" gives a last row with an empty first cell; fields beyond the
      // columns are not shown
      {Listbox::header | Listbox::vscroll_on, "\t", "x\ty\tz\n", {"", ""}, {{"x", "y"}, {"", "-"}}},
  };
  for (const Row &c : cases) {
    SCOPED_TRACE(c.header ? c.header : "null");
    Listbox &list = make<Listbox>();
    list.create(c.flags, 300, 150, c.header, c.text);
    window().attach(list, 0, 0);
    EXPECT_TRUE(GTK_IS_SCROLLED_WINDOW(rig::native(list)));
    EXPECT_EQ(titles_of(list), c.titles);
    EXPECT_EQ(gtk_tree_view_get_headers_visible(tree(list)), (c.flags & Listbox::header) != 0);
    GtkPolicyType horizontal, vertical;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(rig::native(list)), &horizontal, &vertical);
    EXPECT_EQ(vertical, c.flags & Listbox::vscroll_on ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
    EXPECT_EQ(rows_of(list), c.rows);
  }
}

TEST(GtkListbox, RowsAreAddedChangedAndResetWithTheColumnsKept) {
  Listbox &list = make<Listbox>();
  list.create(Listbox::header, 300, 150, "A\tB", nullptr);
  window().attach(list, 0, 0);
  // The list has two columns, so the third field is dropped. A null text, two lines below, still
  // adds a row, with an empty first cell.
  list.add_item("1\t2\t3");
  list.add_item("x");
  list.add_item(nullptr);
  EXPECT_EQ(rows_of(list), (Rows{{"1", "2"}, {"x", "-"}, {"", "-"}}));
  list.set_item(0, "9"); // cells beyond the given fields keep their text
  list.set_item(1, "y\tz");
  list.set_item(7, "none"); // no such row
  EXPECT_EQ(rows_of(list), (Rows{{"9", "2"}, {"y", "z"}, {"", "-"}}));
  // A set width makes the column fixed; autosize_columns has to undo that, or the column would
  // stay at 40 pixels whatever its text.
  list.set_column_width(0, 40);
  GtkTreeViewColumn *first = gtk_tree_view_get_column(tree(list), 0);
  EXPECT_EQ(gtk_tree_view_column_get_sizing(first), GTK_TREE_VIEW_COLUMN_FIXED);
  EXPECT_EQ(gtk_tree_view_column_get_fixed_width(first), 40);
  list.autosize_columns();
  EXPECT_EQ(gtk_tree_view_column_get_sizing(first), GTK_TREE_VIEW_COLUMN_GROW_ONLY);
  list.reset();
  EXPECT_EQ(rows_of(list), Rows{});
  EXPECT_EQ(titles_of(list), (std::vector<std::string>{"A", "B"}));
}

TEST(GtkListbox, TheUsersChoiceAndActivationRaiseTheirEvents) {
  Listbox &list = make<Listbox>();
  list.create(Listbox::header, 300, 150, "Name", "a\nb\nc");
  window().attach(list, 0, 0);
  rig::Recorder changes, activations;
  list.on_change = changes.slot();
  list.on_activate = activations.slot();
  // Index 2 is the third row, "c", and -1 ends the list of indices. The path serves both the
  // cursor move and the activation, so it is freed only after the second.
  GtkTreePath *path = gtk_tree_path_new_from_indices(2, -1);
  gtk_tree_view_set_cursor(tree(list), path, nullptr, false); // as a click or the keyboard does
  EXPECT_EQ(changes.calls, 1);
  EXPECT_EQ(changes.last.param, 2u);
  EXPECT_EQ(list.get_selection(), 2);
  gtk_tree_view_row_activated(tree(list), path, gtk_tree_view_get_column(tree(list), 0));
  gtk_tree_path_free(path);
  EXPECT_EQ(activations.calls, 1);
  EXPECT_EQ(activations.last.type, EventType::Activate);
  EXPECT_EQ(activations.last.param, 2u);
  list.set_selection(0);
  // GTK allocates the path it returns here and leaves null when there is no cursor, hence the
  // assertion before the path is read and the free after it.
  GtkTreePath *cursor = nullptr;
  gtk_tree_view_get_cursor(tree(list), &cursor, nullptr);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(gtk_tree_path_get_indices(cursor)[0], 0); // focused and selected
  gtk_tree_path_free(cursor);
  // The second change comes from set_selection: unlike the combo box, the list reports a selection
  // made by the program. The activation before it added none.
  EXPECT_EQ(changes.calls, 2);
}

std::vector<std::string> entries_of(Combobox &combo) {
  GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(rig::native(combo)));
  std::vector<std::string> entries;
  GtkTreeIter row;
  for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    gchar *text = nullptr;
    gtk_tree_model_get(model, &row, 0, &text, -1);
    // A std::string cannot be built from null, so this helper needs every entry to have a text.
    entries.push_back(text);
    g_free(text);
  }
  return entries;
}

TEST(GtkCombobox, EntriesSizeAndTheUsersChoice) {
  Combobox &combo = make<Combobox>();
  combo.create(0, 268, 24, nullptr);
  window().attach(combo, 10, 200);
  for (const char *entry : {"Create a patch", "Apply to a new file", "Apply in place"})
    combo.add_item(entry);
  rig::pump();
  EXPECT_EQ(entries_of(combo),
            (std::vector<std::string>{"Create a patch", "Apply to a new file", "Apply in place"}));
  EXPECT_TRUE(rig::placed(rig::native(combo), window().p.client, {10, 200, 268, 24}));
  rig::Recorder changes;
  combo.on_change = changes.slot();
  GtkComboBox *native = GTK_COMBO_BOX(rig::native(combo));
  // This relies on the first entry having become the selected one when the entries were added.
  // With nothing selected, the call would be a real change and raise an event.
  gtk_combo_box_set_active(native, 0); // the selected entry picked again
  EXPECT_EQ(changes.calls, 0);
  gtk_combo_box_set_active(native, 2); // as the user's pick in the list does
  EXPECT_EQ(changes.calls, 1);
  EXPECT_EQ(changes.last.param, 2u);
  EXPECT_EQ(changes.last.widget, static_cast<Widget *>(&combo));
  // GTK emits its "changed" signal for a selection set by code as well, so the toolkit must tell
  // its own calls from the user's. The native entry moves to 1 while the count stays at 1.
  combo.set_selection(1); // the program's: no event
  EXPECT_EQ(gtk_combo_box_get_active(native), 1);
  EXPECT_EQ(changes.calls, 1);
  // Emptying the list also takes away the selected entry, and this must not be reported as a
  // choice either.
  combo.reset();
  EXPECT_TRUE(entries_of(combo).empty());
  EXPECT_EQ(changes.calls, 1);
}

TEST(GtkValues, MeterFractionAndSliderRangeFollowTheirValues) {
  Progressbar &bar = make<Progressbar>();
  bar.create(0, 214, 18);
  window().attach(bar, 10, 250);
  // Progress is given in percent and GTK's fraction runs from 0 to 1: 42 becomes 0.42, and 250 is
  // held at 1.0.
  bar.set_progress(42);
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(rig::native(bar))), 0.42);
  bar.set_progress(250);
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(rig::native(bar))), 1.0);

  // Positions run from 0 to length - 1, and a page is an eighth of the length in whole numbers:
  // 256 gives 255 and 256 / 8 = 32, while 7 gives 6 and a page of 0. Length 0 counts as 1, so its
  // only position is 0.
  struct Row {
    unsigned flags, length;
    double upper, page;
    GtkOrientation orientation;
  } rows[] = {
      {0, 0, 0, 0, GTK_ORIENTATION_HORIZONTAL}, // taken as 1
      {0, 7, 6, 0, GTK_ORIENTATION_HORIZONTAL},
      {Slider::vertical, 256, 255, 32, GTK_ORIENTATION_VERTICAL},
      {0, 100000, 99999, 12500, GTK_ORIENTATION_HORIZONTAL},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.length);
    Slider &slider = make<Slider>();
    // The one row with flags is the vertical slider, so non-zero flags swap to a narrow, tall
    // size; the expected place below chooses in the same way.
    slider.create(row.flags, row.flags ? 30 : 214, row.flags ? 126 : 30, row.length);
    window().attach(slider, 300, 250);
    GtkRange *range = GTK_RANGE(rig::native(slider));
    GtkAdjustment *adjustment = gtk_range_get_adjustment(range);
    EXPECT_EQ(gtk_adjustment_get_lower(adjustment), 0);
    EXPECT_EQ(gtk_adjustment_get_upper(adjustment), row.upper);
    EXPECT_EQ(gtk_adjustment_get_page_increment(adjustment), row.page);
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(range)), row.orientation);
    EXPECT_FALSE(gtk_scale_get_draw_value(GTK_SCALE(range)));
    rig::pump();
    rig::Place want{300, 250, row.flags ? 30 : 214, row.flags ? 126 : 30};
    EXPECT_TRUE(rig::placed(rig::native(slider), window().p.client, want));
  }
}

TEST(GtkValues, TheUsersMovesOfTheSliderRaiseOnChange) {
  Slider &slider = make<Slider>();
  rig::Recorder changes;
  // The handler is set before create, so the zero count further down covers creation and attaching
  // as well as set_position.
  slider.on_change = changes.slot();
  slider.create(0, 200, 30, 256);
  window().attach(slider, 10, 300);
  GtkRange *range = GTK_RANGE(rig::native(slider));
  slider.set_position(5);
  EXPECT_EQ(gtk_range_get_value(range), 5);
  EXPECT_EQ(changes.calls, 0);
  gtk_range_set_value(range, 6); // as a drag or a key does
  EXPECT_EQ(changes.calls, 1);
  EXPECT_EQ(changes.last.param, 6u);
  // The value is still 6, the position last reported. The signal alone is not enough for an event;
  // the position must differ.
  g_signal_emit_by_name(range, "value-changed"); // a move that ends where it began
  EXPECT_EQ(changes.calls, 1);
  // The range for length 256 ends at 255, so 1000 stops there. Setting 300 afterwards is held at
  // 255 too, the position already known, and the count stays at 1.
  slider.set_position(1000);
  EXPECT_EQ(gtk_range_get_value(range), 255);
  gtk_range_set_value(range, 300); // no further than the end: no change
  EXPECT_EQ(changes.calls, 1);
}

TEST(GtkCanvas, PaintsBlackThenThePictureAsItLiesInMemory) {
  Canvas &canvas = make<Canvas>();
  canvas.create(0, 40, 30);
  window().attach(canvas, 500, 10);
  rig::pump();
  GtkWidget *area = rig::native(canvas);
  EXPECT_TRUE(GTK_IS_DRAWING_AREA(area));
  EXPECT_TRUE(rig::placed(area, window().p.client, {500, 10, 40, 30}));
  EXPECT_EQ(rig::Picture(area).at(3, 2), 0u);
  // The pitch is in bytes and the buffer is indexed in 4-byte pixels, so row 2 begins at 2 * pitch
  // / 4 and column 3 follows from there. With a pitch of 160 that would be index 83.
  canvas.buffer()[2 * canvas.pitch() / 4 + 3] = 0x00FF8010;
  canvas.redraw();
  rig::Picture shown(area);
  EXPECT_EQ(shown.at(3, 2), 0xFF8010u);
  // The neighbouring pixel must still be black, which shows that the picture is neither shifted
  // nor scaled.
  EXPECT_EQ(shown.at(4, 2), 0u);
  // The size is the same as before, yet the drawn pixel is gone: any resize discards the content,
  // and a caller has to draw it again.
  canvas.resize(40, 30); // a new picture, black
  EXPECT_EQ(rig::Picture(area).at(3, 2), 0u);
}

} // namespace
