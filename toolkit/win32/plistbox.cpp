// plistbox.cpp -- a single-selection, report-style list view with columns, on "SysListView32".
#include "toolkit/win32/plistbox.h"

namespace libtavo {

namespace {

// Writes fields `first` onwards into the cells of `row` with the same column numbers; fields
// beyond the columns are sent all the same, and the list shows only its columns.
void set_cells(HWND list, int row, const orva::lstring &fields, uint32_t first) {
  for (uint32_t column = first; column < fields.size(); column++) {
    LVITEMA cell{};
    cell.iSubItem = column;
    cell.pszText = const_cast<char *>(fields[column].data);
    SendMessageA(list, LVM_SETITEMTEXTA, row, LPARAM(&cell));
  }
}

int row_count(HWND list) {
  return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

} // namespace

void pListbox::create(unsigned flags, unsigned width, unsigned height,
                      const orva::lstring &titles) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
  if (!(flags & Listbox::header)) style |= LVS_NOCOLUMNHEADER;
  if (flags & Listbox::hscroll_on) style |= WS_HSCROLL;
  if (flags & Listbox::vscroll_on) style |= WS_VSCROLL;
  create_native(*this, WS_EX_CLIENTEDGE, "SysListView32", "", style, width, height);
  use_default_font(*this);
  SendMessageA(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  for (uint32_t i = 0; i < titles.size(); i++) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = const_cast<char *>(titles[i].data);
    column.iSubItem = i;
    SendMessageA(hwnd, LVM_INSERTCOLUMNA, i, LPARAM(&column));
  }
}

void pListbox::autosize_columns() {
  for (unsigned column = 0; column < column_count; column++)
    SendMessageA(hwnd, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
}

void pListbox::set_column_width(unsigned column, unsigned width) {
  SendMessageA(hwnd, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(width, 0));
}

void pListbox::add_row(const orva::lstring &fields) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row_count(hwnd); // appended at the end
  item.pszText = const_cast<char *>(fields[0].data);
  SendMessageA(hwnd, LVM_INSERTITEMA, 0, LPARAM(&item));
  set_cells(hwnd, item.iItem, fields, 1);
}

void pListbox::set_row(unsigned index, const orva::lstring &fields) {
  set_cells(hwnd, index, fields, 0);
}

int pListbox::get_selection() {
  int count = row_count(hwnd);
  for (int row = 0; row < count; row++)
    if (SendMessageA(hwnd, LVM_GETITEMSTATE, row, LVIS_SELECTED)) return row;
  return -1;
}

// Focus before selection: the list view reports the row once it is both, which raises
// on_change exactly once for a row that was not already focused and selected.
void pListbox::set_selection(int index) {
  int count = row_count(hwnd);
  for (int row = 0; row < count; row++) {
    LVITEMA state{};
    state.stateMask = LVIS_FOCUSED;
    state.state = row == index ? LVIS_FOCUSED : 0;
    SendMessageA(hwnd, LVM_SETITEMSTATE, row, LPARAM(&state));
    state.stateMask = LVIS_SELECTED;
    state.state = row == index ? LVIS_SELECTED : 0;
    SendMessageA(hwnd, LVM_SETITEMSTATE, row, LPARAM(&state));
  }
}

void pListbox::reset() {
  SendMessageA(hwnd, LVM_DELETEALLITEMS, 0, 0);
}

} // namespace libtavo
