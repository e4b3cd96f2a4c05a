// plistbox.cpp -- a single-selection list with columns: a GtkTreeView over a list of texts, one
// per column, scrolled. Selection is the view's cursor row.
#include "toolkit/gtk/plistbox.h"

namespace libtavo {

namespace {

// `widget` is the scrolled frame here, so the tree view has to come from `view`, which create
// passes to adopt.
GtkTreeView *tree(pListbox &list) {
  return GTK_TREE_VIEW(list.view);
}

GtkListStore *rows_of(pListbox &list) {
  return GTK_LIST_STORE(gtk_tree_view_get_model(tree(list)));
}

// A row newly selected, by the user or by set_selection; a selection emptied is no news.
void on_selection_changed(GtkTreeSelection *, gpointer data) {
  Widget *widget = widget_of(data);
  // The cast holds only for this type, so the type is tested first; get_selection gives -1 when
  // nothing is selected, and that case ends here.
  if (widget && widget->type == WidgetType::Listbox &&
      static_cast<Listbox *>(widget)->get_selection() >= 0)
    report_change(*widget);
}

void on_row_activated(GtkTreeView *, GtkTreePath *, GtkTreeViewColumn *, gpointer data) {
  Widget *widget = widget_of(data);
  if (widget && widget->type == WidgetType::Listbox)
    report_activate(*static_cast<Listbox *>(widget));
}

// Writes the fields that have a column into the cells of `row`.
void set_cells(pListbox &list, GtkTreeIter &row, const orva::lstring &fields) {
  // Extra fields are dropped, and cells without a field keep what they held: two fields given to
  // set_row for a three-column row leave its third cell as it was.
  for (uint32_t column = 0; column < fields.size() && column < list.column_count; column++)
    gtk_list_store_set(rows_of(list), &row, column, fields[column].data, -1);
}

} // namespace

void pListbox::create(unsigned flags, unsigned width, unsigned height,
                      const orva::lstring &titles) {
  GArray *types = g_array_new(false, false, sizeof(GType));
  for (uint32_t i = 0; i < titles.size(); i++) {
    GType text = G_TYPE_STRING;
    g_array_append_val(types, text);
  }
  GtkListStore *rows = gtk_list_store_newv(gint(types->len), &g_array_index(types, GType, 0));
  g_array_free(types, true);
  GtkWidget *list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
  // The view holds its own reference to the store, so this one can go; rows_of later fetches the
  // store from the view.
  g_object_unref(rows);
  for (uint32_t i = 0; i < titles.size(); i++) {
    // View column i draws store column i, the numbering that set_cells relies on.
    GtkTreeViewColumn *column = gtk_tree_view_column_new_with_attributes(
        titles[i].data, gtk_cell_renderer_text_new(), "text", gint(i), nullptr);
    gtk_tree_view_column_set_resizable(column, true);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list), column);
  }
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), flags & Listbox::header);
  GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  gpointer data = signal_data(*this);
  g_signal_connect(selection, "changed", G_CALLBACK(on_selection_changed), data);
  g_signal_connect(list, "row-activated", G_CALLBACK(on_row_activated), data);
  GtkPolicyType horizontal = flags & Listbox::hscroll_on ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC;
  GtkPolicyType vertical = flags & Listbox::vscroll_on ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC;
  adopt(*this, scrolled(list, horizontal, vertical), width, height, list);
}

void pListbox::autosize_columns() {
  // set_column_width leaves a column in fixed sizing, so the mode is changed on each column before
  // the new widths are asked for.
  for (unsigned i = 0; i < column_count; i++)
    gtk_tree_view_column_set_sizing(gtk_tree_view_get_column(tree(*this), gint(i)),
                                    GTK_TREE_VIEW_COLUMN_GROW_ONLY);
  gtk_tree_view_columns_autosize(tree(*this));
}

void pListbox::set_column_width(unsigned column, unsigned width) {
  GtkTreeViewColumn *native = gtk_tree_view_get_column(tree(*this), gint(column));
  gtk_tree_view_column_set_sizing(native, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(native, gint(width));
}

void pListbox::add_row(const orva::lstring &fields) {
  GtkTreeIter row;
  gtk_list_store_append(rows_of(*this), &row);
  set_cells(*this, row, fields);
}

void pListbox::set_row(unsigned index, const orva::lstring &fields) {
  GtkTreeIter row;
  // An index past the last row finds nothing and changes nothing: with three rows, 3 is ignored.
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(rows_of(*this)), &row, nullptr, gint(index)))
    set_cells(*this, row, fields);
}

int pListbox::get_selection() {
  GtkTreeModel *model = nullptr;
  GtkTreeIter row;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(tree(*this)), &model, &row))
    return -1;
  GtkTreePath *path = gtk_tree_model_get_path(model, &row);
  // The list is flat, so the path's first number is the row's position from 0: the third row gives
  // 2. It is read before the path is freed.
  int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return index;
}

// The cursor is the focused row; putting it on a row selects that row alone.
void pListbox::set_selection(int index) {
  GtkTreeModel *model = GTK_TREE_MODEL(rows_of(*this));
  // With three rows, 3 and -1 both clear the selection, and on_selection_changed reports neither.
  if (index < 0 || index >= gtk_tree_model_iter_n_children(model, nullptr)) {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(tree(*this)));
    return;
  }
  GtkTreePath *path = gtk_tree_path_new_from_indices(index, -1);
  // No Quiet guard stands here, so a newly selected row goes through on_selection_changed as a
  // user's choice does. The last argument keeps cell editing from starting.
  gtk_tree_view_set_cursor(tree(*this), path, nullptr, false);
  gtk_tree_path_free(path);
}

void pListbox::reset() {
  // Only the rows go; the columns and their titles stay.
  gtk_list_store_clear(rows_of(*this));
}

} // namespace libtavo
