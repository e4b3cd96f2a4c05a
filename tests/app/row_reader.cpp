// Prints the texts of the edit boxes of the visible top-level window with the
// given (plain ASCII) title, one line each in UTF-8, in the order of the
// window's children; with --checks, the states of its check boxes instead,
// "checked" or "unchecked": how the black-box test reads a task window's rows
// and check boxes from outside the program.
//   row_reader [--checks] TITLE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring &text) {
  std::string bytes(size_t(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr,
                                               0, nullptr, nullptr)),
                    '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &bytes[0], int(bytes.size()),
                      nullptr, nullptr);
  return bytes;
}

// The text of another process's control, through the message that asks for it.
std::wstring text_of(HWND control) {
  LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::vector<wchar_t> text(size_t(length) + 1, L'\0');
  SendMessageW(control, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

bool is_check_box(HWND control) {
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

} // namespace

int main(int argc, char **argv) {
  bool checks = argc == 3 && std::strcmp(argv[1], "--checks") == 0;
  if (argc != 2 && !checks) {
    std::fputs("usage: row_reader [--checks] TITLE\n", stderr);
    return 2;
  }
  const char *title = argv[argc - 1];
  HWND window = FindWindowA(nullptr, title);
  if (!window || !IsWindowVisible(window)) {
    std::fprintf(stderr, "row_reader: no visible window '%s'\n", title);
    return 1;
  }
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[16] = L"";
    GetClassNameW(child, kind, 16);
    std::string line;
    if (!checks && lstrcmpiW(kind, L"Edit") == 0)
      line = utf8(text_of(child));
    else if (checks && lstrcmpiW(kind, L"Button") == 0 && is_check_box(child))
      line = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked";
    else
      continue;
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
