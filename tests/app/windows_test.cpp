// The program's windows driven in-process through native messages: clicks on
// buttons, names typed into edit boxes, close requests. Each test starts from
// the menu with every window hidden and the log empty.
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/patcher_windows.h"
#include "icon_pixels.h"
#include "tests/cli/run_tool.h"
#include "tests/support/file_drop.h"
#include "toolkit/win32/ptoolkit.h"

namespace {

using libtavo::Window;

// Runs the toolkit's loop until nothing is left to handle. Messages that a handler queues
// meanwhile count too, so a caller that returns from here sees the final state of the windows and
// of quit_requested.
void pump() {
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

// A click as the system delivers it: the button itself turns it into the
// command for its window, and a disabled button ignores it.
void click(libtavo::FormControl &button) {
  // The click is sent, not posted, so the button's handler, and a whole patching task started by
  // it, has finished when this call returns.
  SendMessageA(reinterpret_cast<HWND>(button.handle()), BM_CLICK, 0, 0);
  // Handles what the click left in the queue, so that checks made after click() do not depend on
  // timing.
  pump();
}

// The close request is posted, as a message from outside the program would be, and so reaches the
// window through the program's own message loop.
void request_close(Window &window) {
  PostMessageA(reinterpret_cast<HWND>(window.handle()), WM_CLOSE, 0, 0);
  pump();
}

// Typing replaces the text of the box.
void type(libtavo::Editbox &edit, const std::string &text) {
  // The text passes through the narrow call. Tests hand over UTF-8 names here and expect the same
  // bytes back from text_of().
  SetWindowTextA(reinterpret_cast<HWND>(edit.handle()), text.c_str());
}

// Reads the text of a window or control. The extra character is for the terminator, so an empty
// text still gets a buffer of one. Returning data() ends the string at the terminator, even if the
// reported length was larger than the text.
std::string text_of(HWND hwnd) {
  std::vector<char> text(GetWindowTextLengthA(hwnd) + 1);
  GetWindowTextA(hwnd, text.data(), int(text.size()));
  return text.data();
}

// The log as lines, without the native line breaks.
std::vector<std::string> log_lines() {
  // The text is read from the log box itself, so the tests judge what a user would see there.
  std::string all = text_of(reinterpret_cast<HWND>(status_window.log.handle()));
  std::vector<std::string> lines;
  size_t start = 0;
  // A blank line becomes an empty string, because two breaks in a row still yield a line. For
  // "a\r\n\r\n" the loop adds "a", moves start to 3, adds "" and stops with start at 5, the size
  // of the text.
  for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(all.substr(start, end - start));
  // A tail without a break would be missing from the result, so it fails the test here. An empty
  // log passes, with start and size both 0, and gives no lines.
  EXPECT_EQ(start, all.size()) << "the log ends with a line break";
  return lines;
}

// An empty result can mean an empty log or a blank last line; tests that must tell these apart
// look at log_lines() itself.
std::string last_log_line() {
  std::vector<std::string> lines = log_lines();
  return lines.empty() ? "" : lines.back();
}

bool logged(const std::string &line) {
  std::vector<std::string> lines = log_lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The flow's verdict: the last line, or the line before it when that one is a
// failure and the last one gives its cause.
std::string verdict_line() {
  std::vector<std::string> lines = log_lines();
  if (lines.size() >= 2 && lines[lines.size() - 2].rfind("Failed! ", 0) == 0)
    return lines[lines.size() - 2];
  return lines.empty() ? "" : lines.back();
}

// The fixture hides these windows before a test and visible_window() searches them. A window left
// out of this list would stay on screen between tests without being noticed.
Window *const all_windows[] = {&menu_window, &status_window, &apply_existing_window,
                               &apply_new_window, &create_patch_window};

// The one window on screen, or null when none or several are.
Window *visible_window() {
  // Comparing the result with an expected window checks two things at once: that this window is
  // shown, and that no other in the list is shown beside it.
  Window *shown = nullptr;
  for (Window *window : all_windows) {
    if (window->visible()) {
      if (shown) return nullptr;
      shown = window;
    }
  }
  return shown;
}

// Gives the test folder with a trailing backslash, so that a file name can be appended directly.
// The process id keeps two test programs running at once out of each other's files. The result of
// CreateDirectoryA is ignored because SetUp() also runs in the middle of tests, when the folder
// already exists.
std::string temp_dir() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string dir = std::string(path) + "veltro-app-test-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\";
}

// The fatal assertion leaves this helper, not the calling test, which goes on after the failure
// has been recorded. Binary mode keeps the bytes as given, since the patch checksums depend on
// them, and an existing file is emptied first.
void write_file(const std::string &path, const std::string &content) {
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

// Asks for the attributes of the name without opening it, so a folder of that name counts as
// existing too.
bool exists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened yields the text "<missing>" instead of an empty string, so a
// comparison can tell an absent file from an empty one and its failure message shows which it was.
std::string read_file(const std::string &path) {
  std::string content;
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return "<missing>";
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
  std::fclose(file);
  return content;
}

// UTF-8 text never needs more UTF-16 units than it has bytes, so the first size is large enough
// with one more for the terminator. The length -1 makes the call count the terminator, which the
// final -1 drops again. For "ж" the buffer holds 3, the call returns 2 and the string ends up with
// length 1.
std::wstring wide(const std::string &utf8) {
  std::wstring text(utf8.size() + 1, L'\0');
  text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], int(text.size())) - 1);
  return text;
}

// Two files of the same size that differ in a few places.
const std::string original = std::string(3000, 'a') + "original tail";
// The sizes must agree: 1000 + 2 + 1998 gives the 3000 characters of the first part, and both
// tails have 13, so each text is 3013 long. The differences are the two characters at offset 1000
// and the tail.
const std::string modified =
    std::string(1000, 'a') + "XY" + std::string(1998, 'a') + "modified tail";

// Each native window as setup left it, before any test's SetUp puts the
// windows back in order: its text, whether it was enabled, shown and checked.
struct AsSetUp {
  std::string text;
  bool enabled, visible, checked;
};
// Filled once by SetUpTestSuite() for the windows and their direct children. Looking up a handle
// that was not remembered would add an entry with empty text and false flags instead of failing.
std::map<HWND, AsSetUp> as_set_up;

// Visibility is taken from the style bit because IsWindowVisible() is false for a child of a
// hidden parent, and the windows are expected to be hidden at this point. The check state is asked
// of controls that are not buttons too; default handling answers 0, which equals BST_UNCHECKED.
void remember(HWND hwnd) {
  as_set_up[hwnd] = {text_of(hwnd), IsWindowEnabled(hwnd) != 0,
                     (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0,
                     SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED};
}

class ProgramTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // The static flag keeps setup_program() from building the windows a second time when the suite
    // is run again in the same process.
    static bool set_up = false;
    if (!set_up) {
      // The display's pointer away from where the windows appear, so that
      // where an earlier run left it cannot reach them.
      SetCursorPos(0, 0);
      // Building the windows has to come before remember(), and both before the first SetUp(),
      // which clears texts and disables "Ok" and would wipe out the state that the layout test
      // compares.
      setup_program();
      for (Window *window : all_windows) {
        HWND hwnd = reinterpret_cast<HWND>(window->handle());
        remember(hwnd);
        // Walks the direct children only. These are the controls and the window's status bar.
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
          remember(child);
      }
    }
    set_up = true;
  }

  // Brings the shared windows back to the state after start-up, from whatever the last test or
  // step left. Anything a test can change in them has to be reset here, or it leaks into the next
  // one.
  void SetUp() override {
    dir = temp_dir();
    // Hiding comes first, so that the menu shown at the end is the one window visible.
    for (Window *window : all_windows) window->hide();
    libtavo::Editbox *edits[] = {
        &apply_existing_window.patch_edit,  &apply_existing_window.target_edit,
        &apply_new_window.patch_edit,       &apply_new_window.source_edit,
        &apply_new_window.target_edit,      &create_patch_window.patch_edit,
        &create_patch_window.original_edit, &create_patch_window.modified_edit};
    for (libtavo::Editbox *edit : edits) type(*edit, "");
    apply_new_window.bypass_checkbox.uncheck();
    // The list needs one element type, and the three window classes differ, hence the casts to
    // their common base.
    for (Window *task :
         {static_cast<Window *>(&apply_existing_window), static_cast<Window *>(&apply_new_window),
          static_cast<Window *>(&create_patch_window)}) {
      task->status.set_text("");
      task->status.hide();
    }
    status_window.log.set_text("");
    status_window.set_text("");
    status_window.ok_button.disable();
    // Both flags are plain state outside the controls. A busy flag left set would go on blocking
    // the close box, and an old quit request would make later checks of quit_requested
    // meaningless.
    status_window.busy = false;
    quit_requested = false;
    // Handles what the hiding and clearing queued before the menu appears; the second call below
    // does the same for the showing of the menu.
    pump();
    menu_window.show(true);
    pump();
  }

  // Uses the wide calls because some tests create names in many scripts. The search also finds "."
  // and "..", on which DeleteFileW simply fails. The first name comes from FindFirstFileW, so the
  // loop deletes before it asks for the next.
  void TearDown() override {
    std::wstring wdir = wide(dir);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wdir + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileW((wdir + found.cFileName).c_str());
      while (FindNextFileW(search, &found));
      FindClose(search);
    }
    // Removal succeeds only for an empty folder that is not in use, so the files must be gone and
    // the search handle closed by now.
    RemoveDirectoryW(wdir.c_str());
  }

  // Makes a patch from `from` to `to` through the create window.
  std::string make_patch(const std::string &from, const std::string &to) {
    std::string patch = dir + "made.kvt";
    write_file(dir + "from.bin", from);
    write_file(dir + "to.bin", to);
    click(menu_window.create_button);
    type(create_patch_window.patch_edit, patch);
    type(create_patch_window.original_edit, dir + "from.bin");
    type(create_patch_window.modified_edit, dir + "to.bin");
    click(create_patch_window.start_button);
    EXPECT_TRUE(logged("Patch created successfully.")) << last_log_line();
    SetUp();
    return patch;
  }

  std::string dir;
};

// Where a control sits: its window rectangle in its parent's client area.
RECT rect_in_parent(HWND control) {
  // GetWindowRect answers in screen coordinates. A RECT is laid out as two points, so
  // MapWindowPoints can shift both corners in one call with a count of 2.
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

// The buffer starts out empty, so a failed call gives an empty name, and a name longer than 63
// characters would be cut.
std::string class_of(HWND hwnd) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// Looks among the direct children of the window and gives null when none of them is a status bar.
HWND status_bar_of(Window &window) {
  return FindWindowExA(reinterpret_cast<HWND>(window.handle()), nullptr, STATUSCLASSNAMEA, nullptr);
}

// The low word of the length answer is the number of characters and the high word tells how the
// text is drawn, so the high word must be cut off before sizing the buffer. Both messages ask for
// part 0 of the bar.
std::string status_bar_text(Window &window) {
  HWND bar = status_bar_of(window);
  std::vector<char> text(LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, 0, 0)) + 1);
  SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

// The styles the controls are made with.
constexpr DWORD label_style = WS_CHILD | WS_VISIBLE;
// A plain push button adds no bit of its own, because BS_PUSHBUTTON is 0.
constexpr DWORD button_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// BS_CHECKBOX is the kind of box that does not change its own mark when clicked. The program has
// to do that in its handler, which the bypass test relies on when it clicks the box and then reads
// it.
constexpr DWORD checkbox_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX;
constexpr DWORD name_edit_style =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_AUTOVSCROLL;
// Unlike the other fields the log has no WS_TABSTOP, so Tab passes it by.
constexpr DWORD log_style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_AUTOHSCROLL | ES_MULTILINE |
                            ES_WANTRETURN | ES_READONLY;

// Every control of every window as the program's design gives it, member by
// member; the rows of a window are also the order in which Tab visits them.
TEST_F(ProgramTest, EveryWindowHoldsItsControlsWhereTheDesignPutsThem) {
  struct Control {
    libtavo::FormControl *control;
    const char *native_class;
    const char *text;
    int x, y, width, height;
    DWORD style;
    bool enabled;
  };
  struct Layout {
    Window *window;
    const char *title;
    int width, height;
    std::vector<Control> controls;
  };
  MenuWindow &m = menu_window;
  StatusWindow &s = status_window;
  ApplyExistingWindow &e = apply_existing_window;
  ApplyNewWindow &n = apply_new_window;
  CreatePatchWindow &c = create_patch_window;
  const char *const browse = "Browse ...";
  const char *const quit = "Quit program";
  // In the order the program constructs its windows.
  const Layout layouts[] = {
      {&m,
       "Veltro-Menu ",
       515,
       95,
       {
           {&m.prompt, "STATIC", "Please choose a task:", 5, 5, 250, 20, label_style, true},
           {&m.apply_existing_button, "BUTTON", "Apply patch to an existing file", 5, 25, 250, 30,
            button_style, true},
           {&m.apply_new_button, "BUTTON", "Apply patch to a new file", 260, 25, 250, 30,
            button_style, true},
           {&m.create_button, "BUTTON", "Create a new patch", 5, 60, 250, 30, button_style, true},
           {&m.quit_button, "BUTTON", quit, 260, 60, 250, 30, button_style, true},
       }},
      {&s,
       "",
       610,
       345,
       {
           {&s.log, "EDIT", "", 5, 5, 600, 300, log_style, true},
           {&s.ok_button, "BUTTON", "Ok", 5, 310, 600, 30, button_style, false},
       }},
      {&e,
       "KVT : Apply patch to an existing file",
       535,
       150,
       {
           {&e.patch_label, "STATIC", "KVT patch file to apply:", 5, 5, 525, 20, label_style, true},
           {&e.patch_edit, "EDIT", "", 5, 25, 400, 30, name_edit_style, true},
           {&e.patch_browse, "BUTTON", browse, 410, 25, 120, 30, button_style, true},
           {&e.target_label, "STATIC", "Target file to apply patch to: (file will be overwritten)",
            5, 60, 525, 20, label_style, true},
           {&e.target_edit, "EDIT", "", 5, 80, 400, 30, name_edit_style, true},
           {&e.target_browse, "BUTTON", browse, 410, 80, 120, 30, button_style, true},
           {&e.start_button, "BUTTON", "Apply patch", 5, 115, 260, 30, button_style, true},
           {&e.quit_button, "BUTTON", quit, 270, 115, 260, 30, button_style, true},
       }},
      {&n,
       "KVT : Apply patch to a new file",
       535,
       230,
       {
           {&n.patch_label, "STATIC", "KVT patch file to apply:", 5, 5, 525, 20, label_style, true},
           {&n.patch_edit, "EDIT", "", 5, 25, 400, 30, name_edit_style, true},
           {&n.patch_browse, "BUTTON", browse, 410, 25, 120, 30, button_style, true},
           {&n.source_label, "STATIC", "Source input file to apply patch to:", 5, 60, 525, 20,
            label_style, true},
           {&n.source_edit, "EDIT", "", 5, 80, 400, 30, name_edit_style, true},
           {&n.source_browse, "BUTTON", browse, 410, 80, 120, 30, button_style, true},
           {&n.target_label, "STATIC", "Target to write patched file to:", 5, 115, 525, 20,
            label_style, true},
           {&n.target_edit, "EDIT", "", 5, 135, 400, 30, name_edit_style, true},
           {&n.target_browse, "BUTTON", browse, 410, 135, 120, 30, button_style, true},
           {&n.bypass_checkbox, "BUTTON", "Bypass checksum validation (not recommended)", 5, 170,
            525, 20, checkbox_style, true},
           {&n.start_button, "BUTTON", "Apply patch", 5, 195, 260, 30, button_style, true},
           {&n.quit_button, "BUTTON", quit, 270, 195, 260, 30, button_style, true},
       }},
      {&c,
       "KVT : Create a new patch",
       535,
       205,
       {
           {&c.patch_label, "STATIC", "KVT patch file to create:", 5, 5, 525, 20, label_style,
            true},
           {&c.patch_edit, "EDIT", "", 5, 25, 400, 30, name_edit_style, true},
           {&c.patch_browse, "BUTTON", browse, 410, 25, 120, 30, button_style, true},
           {&c.original_label, "STATIC", "Original file:", 5, 60, 525, 20, label_style, true},
           {&c.original_edit, "EDIT", "", 5, 80, 400, 30, name_edit_style, true},
           {&c.original_browse, "BUTTON", browse, 410, 80, 120, 30, button_style, true},
           {&c.modified_label, "STATIC", "Modified file:", 5, 115, 525, 20, label_style, true},
           {&c.modified_edit, "EDIT", "", 5, 135, 400, 30, name_edit_style, true},
           {&c.modified_browse, "BUTTON", browse, 410, 135, 120, 30, button_style, true},
           {&c.start_button, "BUTTON", "Create patch", 5, 170, 260, 30, button_style, true},
           {&c.quit_button, "BUTTON", quit, 270, 170, 260, 30, button_style, true},
       }},
  };

  int previous_id = 0;
  for (const Layout &layout : layouts) {
    HWND window = reinterpret_cast<HWND>(layout.window->handle());
    EXPECT_EQ(as_set_up[window].text, layout.title);
    EXPECT_FALSE(as_set_up[window].visible) << layout.title;
    // The client area that the controls use; a task window's room for its
    // note lies below it.
    EXPECT_EQ(int(layout.window->width()), layout.width) << layout.title;
    EXPECT_EQ(int(layout.window->height()), layout.height) << layout.title;
    // Centred on the screen, remainders dropped.
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2)
        << layout.title;
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2)
        << layout.title;

    // The children in their order of stacking, which is also the order of
    // Tab; the hidden status bar of the window's notes aside.
    std::vector<HWND> children;
    int status_bars = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (class_of(child) == STATUSCLASSNAMEA) {
        status_bars++;
        EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) << layout.title;
      } else {
        children.push_back(child);
      }
    }
    EXPECT_EQ(status_bars, 1) << layout.title;
    ASSERT_EQ(children.size(), layout.controls.size()) << layout.title;

    for (size_t i = 0; i < children.size(); ++i) {
      const Control &want = layout.controls[i];
      HWND control = children[i];
      std::string where =
          std::string(layout.title) + ", control " + std::to_string(i) + " \"" + want.text + "\"";
      EXPECT_EQ(control, reinterpret_cast<HWND>(want.control->handle())) << where;
      EXPECT_EQ(GetParent(control), window) << where;
      EXPECT_STRCASEEQ(class_of(control).c_str(), want.native_class) << where;
      EXPECT_EQ(as_set_up[control].text, want.text) << where;
      RECT rect = rect_in_parent(control);
      EXPECT_EQ(rect.left, want.x) << where;
      EXPECT_EQ(rect.top, want.y) << where;
      EXPECT_EQ(rect.right - rect.left, want.width) << where;
      EXPECT_EQ(rect.bottom - rect.top, want.height) << where;
      DWORD style = GetWindowLongA(control, GWL_STYLE) & ~(WS_CLIPSIBLINGS | WS_DISABLED);
      EXPECT_EQ(style, want.style)
          << where << std::hex << ": 0x" << style << " for 0x" << want.style;
      bool client_edge = GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE;
      EXPECT_EQ(client_edge, std::strcmp(want.native_class, "EDIT") == 0) << where;
      EXPECT_EQ(as_set_up[control].enabled, want.enabled) << where;
      EXPECT_FALSE(as_set_up[control].checked) << where;
      // Identifiers follow the order in which the objects were made.
      EXPECT_GT(GetDlgCtrlID(control), previous_id) << where;
      previous_id = GetDlgCtrlID(control);
    }
  }
}

TEST_F(ProgramTest, EachTaskButtonShowsItsWindowInPlaceOfTheMenu) {
  struct Case {
    libtavo::Button *button;
    Window *task;
  } cases[] = {
      {&menu_window.apply_existing_button, &apply_existing_window},
      {&menu_window.apply_new_button, &apply_new_window},
      {&menu_window.create_button, &create_patch_window},
  };
  for (const Case &c : cases) {
    // Each round needs the menu back, since the click before has replaced it with a task window.
    SetUp();
    click(*c.button);
    EXPECT_EQ(visible_window(), c.task);
    EXPECT_FALSE(quit_requested);
  }
}

// The status window is not among these cases because it behaves differently: after a close request
// it stays on screen, as CloseBoxAndOkDoNothingWhileAnOperationRuns checks.
TEST_F(ProgramTest, CloseBoxAndQuitButtonEndTheProgramFromEveryWindow) {
  struct Case {
    libtavo::Button *task_button; // null: the menu itself
    Window *window;
    libtavo::Button *quit_button;
  } cases[] = {
      {nullptr, &menu_window, &menu_window.quit_button},
      {&menu_window.apply_existing_button, &apply_existing_window,
       &apply_existing_window.quit_button},
      {&menu_window.apply_new_button, &apply_new_window, &apply_new_window.quit_button},
      {&menu_window.create_button, &create_patch_window, &create_patch_window.quit_button},
  };
  for (const Case &c : cases) {
    for (bool by_close_box : {true, false}) {
      // Also takes back the quit request of the round before; otherwise the check below would pass
      // without the close having done anything.
      SetUp();
      if (c.task_button) click(*c.task_button);
      if (by_close_box)
        request_close(*c.window);
      else
        click(*c.quit_button);
      EXPECT_TRUE(quit_requested) << text_of(reinterpret_cast<HWND>(c.window->handle()));
      // The menu does not come back: no window is left on screen.
      for (Window *window : all_windows) EXPECT_FALSE(window->visible());
    }
  }
}

TEST_F(ProgramTest, MainLoopHandlesWhatIsQueuedBehindTheQuitRequest) {
  // The close request is first in the queue and the button command second, and both are there
  // before the loop starts. A loop that left as soon as the quit flag was set would leave the
  // command unhandled.
  PostMessageA(reinterpret_cast<HWND>(menu_window.handle()), WM_CLOSE, 0, 0);
  HWND button = reinterpret_cast<HWND>(menu_window.create_button.handle());
  // This is the message a button sends to its parent when clicked: identifier in the low word,
  // BN_CLICKED in the high word, and the button's handle as the other parameter.
  PostMessageA(reinterpret_cast<HWND>(menu_window.handle()), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  run_main_loop();
  EXPECT_TRUE(quit_requested);
  // The create window is proof that the second message was handled after the quit request.
  EXPECT_EQ(visible_window(), &create_patch_window);
}

TEST_F(ProgramTest, CreateThenApplyToANewFile) {
  write_file(dir + "original.bin", original);
  write_file(dir + "modified.bin", modified);
  click(menu_window.create_button);
  type(create_patch_window.patch_edit, dir + "p.kvt");
  type(create_patch_window.original_edit, dir + "original.bin");
  type(create_patch_window.modified_edit, dir + "modified.bin");
  click(create_patch_window.start_button);

  std::vector<std::string> expected = {
      "Creating patch file '" + dir + "p.kvt' ...",
      "Reading file '" + dir + "original.bin' ...",
      "Reading file '" + dir + "modified.bin' ...",
      "Patch creation will take approximately 0 minute(s), 0 second(s).",
      "Please be patient ... UI will not be responsive during this time.",
      "",
      "Patch created successfully.",
      "Patch size: 36 bytes, 1.2 % of the larger file.",
  };
  EXPECT_EQ(log_lines(), expected);
  EXPECT_EQ(text_of(reinterpret_cast<HWND>(status_window.handle())), "KVT : Create patch");
  EXPECT_EQ(visible_window(), &status_window);
  EXPECT_TRUE(status_window.ok_button.enabled());
  EXPECT_FALSE(status_window.busy);
  EXPECT_TRUE(exists(dir + "p.kvt"));

  SetUp();
  click(menu_window.apply_new_button);
  type(apply_new_window.patch_edit, dir + "p.kvt");
  type(apply_new_window.source_edit, dir + "modified.bin");
  type(apply_new_window.target_edit, dir + "back.bin");
  click(apply_new_window.start_button);
  expected = {
      "Applying patch file '" + dir + "p.kvt' ...",
      "Reading file '" + dir + "modified.bin' ...",
      "Target file is '" + dir + "back.bin' ...",
      "Patch application will take approximately 0 minute(s), 0 second(s).",
      "Please be patient ... UI will not be responsive during this time.",
      "",
      "Patch applied successfully.",
      "The source was the modified file: the result is the original.",
  };
  EXPECT_EQ(log_lines(), expected);
  EXPECT_EQ(text_of(reinterpret_cast<HWND>(status_window.handle())), "KVT : Apply patch");
  EXPECT_EQ(read_file(dir + "back.bin"), original);
  EXPECT_EQ(visible_window(), &status_window);

  click(status_window.ok_button);
  EXPECT_TRUE(quit_requested);
}

// kvt's output for the same operation, as lines.
std::vector<std::string> kvt_lines(const std::vector<std::string> &args) {
  ToolRun run = run_kvt(args);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.out.substr(start, end - start));
  return lines;
}

// The log without the line that only a window gives.
std::vector<std::string> log_lines_but_patience() {
  std::vector<std::string> lines = log_lines();
  lines.erase(std::remove(lines.begin(), lines.end(),
                          "Please be patient ... UI will not be responsive during this time."),
              lines.end());
  return lines;
}

// The log holds the lines kvt prints for the same operation: a create whose
// patch is large because 16 bytes were inserted near the start, with its
// note and advice, and the apply that takes the patch back.
TEST_F(ProgramTest, TheLogHoldsTheLinesKvtPrints) {
  std::string noise(200000, '\0'), insert(16, '\0');
  uint32_t seed = 5;
  for (std::string *bytes : {&noise, &insert})
    for (char &byte : *bytes) {
      seed = seed * 1103515245u + 12345u;
      byte = char(seed >> 24);
    }
  const std::string patch = dir + "shift.kvt", from = dir + "from.bin", to = dir + "to.bin";
  write_file(from, noise);
  write_file(to, noise.substr(0, 100) + insert + noise.substr(100));
  click(menu_window.create_button);
  type(create_patch_window.patch_edit, patch);
  type(create_patch_window.original_edit, from);
  type(create_patch_window.modified_edit, to);
  click(create_patch_window.start_button);
  std::vector<std::string> lines = log_lines_but_patience();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.end()[-3].rfind("Note: most bytes differ from byte 100 on", 0), 0u)
      << lines.end()[-3];
  EXPECT_EQ(lines.back().rfind("The patch is not smaller than the modified file", 0), 0u)
      << lines.back();
  EXPECT_EQ(kvt_lines({"create", "-f", patch, from, to}), lines);

  SetUp();
  click(menu_window.apply_new_button);
  type(apply_new_window.patch_edit, patch);
  type(apply_new_window.source_edit, to);
  type(apply_new_window.target_edit, dir + "back.bin");
  click(apply_new_window.start_button);
  lines = log_lines_but_patience();
  EXPECT_EQ(read_file(dir + "back.bin"), noise);
  EXPECT_EQ(kvt_lines({"apply", "-f", patch, to, dir + "back.bin"}), lines);
  EXPECT_EQ(lines.back(), "The source was the modified file: the result is the original.");
}

TEST_F(ProgramTest, BypassWritesAnOutputOnlyForAMismatchedInputChecksum) {
  std::string patch = make_patch(original, modified);
  std::string other = original;
  other[10] = 'z'; // same size, other content: the input checksum disagrees
  write_file(dir + "other.bin", other);
  for (bool bypass : {false, true}) {
    SetUp();
    DeleteFileA((dir + "out.bin").c_str());
    click(menu_window.apply_new_button);
    type(apply_new_window.patch_edit, patch);
    type(apply_new_window.source_edit, dir + "other.bin");
    type(apply_new_window.target_edit, dir + "out.bin");
    if (bypass) click(apply_new_window.bypass_checkbox);
    EXPECT_EQ(apply_new_window.bypass_checkbox.checked(), bypass);
    click(apply_new_window.start_button);
    if (bypass) {
      EXPECT_TRUE(logged("Warning! Input checksum is invalid, output file may be corrupt."));
      EXPECT_EQ(last_log_line(),
                "The source was taken for the modified file: the result stands for the original.");
      std::string expected = modified;
      expected[10] = 'z';
      EXPECT_EQ(read_file(dir + "out.bin"), expected);
    } else {
      EXPECT_EQ(last_log_line(), "Failed! Input checksum is invalid.");
      EXPECT_FALSE(exists(dir + "out.bin"));
    }
  }
}

TEST_F(ProgramTest, InPlaceReplacesTheTargetOnlyWhenThePatchFits) {
  std::string patch = make_patch(original, modified);
  write_file(dir + "target.bin", original);
  click(menu_window.apply_existing_button);
  type(apply_existing_window.patch_edit, patch);
  type(apply_existing_window.target_edit, dir + "target.bin");
  click(apply_existing_window.start_button);
  std::vector<std::string> lines = log_lines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "To directly patch source file, a temporary file is being made.");
  EXPECT_EQ(lines[1], "Upon successful patching, the target file will be replaced with this.");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Applying patch file '" + patch + "' ...");
  std::vector<std::string> tail(lines.end() - 5, lines.end());
  std::vector<std::string> expected_tail = {
      "Patch applied successfully.", "", "Replacing output file with temporary file ...",
      "Success!", "The target was the original: it is now the modified file."};
  EXPECT_EQ(tail, expected_tail);
  EXPECT_EQ(read_file(dir + "target.bin"), modified);
  EXPECT_FALSE(exists(dir + "target.bin.ktm"));
  EXPECT_EQ(text_of(reinterpret_cast<HWND>(status_window.handle())), "KVT : Apply patch");

  // The same patch no longer fits a file of another size.
  SetUp();
  write_file(dir + "short.bin", "short");
  click(menu_window.apply_existing_button);
  type(apply_existing_window.patch_edit, patch);
  type(apply_existing_window.target_edit, dir + "short.bin");
  click(apply_existing_window.start_button);
  EXPECT_EQ(last_log_line(), "Failed! Input file is invalid.");
  EXPECT_EQ(read_file(dir + "short.bin"), "short");
  EXPECT_FALSE(exists(dir + "short.bin.ktm"));
  EXPECT_TRUE(status_window.ok_button.enabled());
}

TEST_F(ProgramTest, FailuresAreReportedInTheLogAndWriteNothing) {
  std::string patch = make_patch(original, modified);
  std::string damaged = read_file(patch);
  // The exclusive or with a non-zero value is certain to change the last byte, whatever it was.
  damaged.back() ^= 0x55; // the patch's own checksum
  write_file(dir + "damaged.kvt", damaged);
  write_file(dir + "original.bin", original);
  write_file(dir + "modified.bin", modified);
  write_file(dir + "short.bin", "short");

  struct Case {
    const char *name;
    Window *window;
    libtavo::Button *task_button;
    // Given in the order in which the edit boxes are collected below: the patch first, then the
    // window's other rows from top to bottom.
    std::vector<std::string> names; // row by row
    std::string last_line;
  } cases[] = {
      {"same source and target",
       &apply_new_window,
       &menu_window.apply_new_button,
       {patch, dir + "original.bin", dir + "original.bin"},
       "please use 'Apply patch to an existing file' instead."},
      {"missing patch",
       &apply_new_window,
       &menu_window.apply_new_button,
       {dir + "none.kvt", dir + "original.bin", dir + "out.bin"},
       "Failed! File cannot be read."},
      {"missing source",
       &apply_new_window,
       &menu_window.apply_new_button,
       {patch, dir + "none.bin", dir + "out.bin"},
       "Failed! File cannot be read."},
      {"wrong input",
       &apply_new_window,
       &menu_window.apply_new_button,
       {patch, dir + "short.bin", dir + "out.bin"},
       "Failed! Input file is invalid."},
      {"damaged patch",
       &apply_new_window,
       &menu_window.apply_new_button,
       {dir + "damaged.kvt", dir + "original.bin", dir + "out.bin"},
       "Failed! Patch checksum is invalid."},
      {"patch in a missing folder",
       &create_patch_window,
       &menu_window.create_button,
       {dir + "no-such-folder\\p.kvt", dir + "original.bin", dir + "modified.bin"},
       "Failed! Patch file could not be opened for writing."},
      {"missing original",
       &create_patch_window,
       &menu_window.create_button,
       {dir + "out.kvt", dir + "none.bin", dir + "modified.bin"},
       "Failed! File cannot be read."},
      {"damaged patch in place",
       &apply_existing_window,
       &menu_window.apply_existing_button,
       {dir + "damaged.kvt", dir + "original.bin"},
       "Failed! Patch checksum is invalid."},
  };
  for (const Case &c : cases) {
    for (bool bypass : {false, true}) {
      // The bypass box exists only in the window for a new file. Its five cases run twice and the
      // other three once, which makes 13 runs; the box must not turn any of these failures into a
      // success.
      if (bypass && c.window != &apply_new_window) continue;
      SetUp();
      click(*c.task_button);
      // The window for an existing file has two rows, so the third entry stays null there. The
      // typing loop goes by the number of names, which is also two for that window, and does not
      // reach it.
      libtavo::Editbox *edits[3] = {};
      libtavo::Button *start = nullptr;
      if (c.window == &apply_new_window) {
        edits[0] = &apply_new_window.patch_edit;
        edits[1] = &apply_new_window.source_edit;
        edits[2] = &apply_new_window.target_edit;
        start = &apply_new_window.start_button;
        if (bypass) click(apply_new_window.bypass_checkbox);
      } else if (c.window == &create_patch_window) {
        edits[0] = &create_patch_window.patch_edit;
        edits[1] = &create_patch_window.original_edit;
        edits[2] = &create_patch_window.modified_edit;
        start = &create_patch_window.start_button;
      } else {
        edits[0] = &apply_existing_window.patch_edit;
        edits[1] = &apply_existing_window.target_edit;
        start = &apply_existing_window.start_button;
      }
      for (size_t i = 0; i < c.names.size(); ++i) type(*edits[i], c.names[i]);
      click(*start);
      // verdict_line() is used instead of the last line, because a file that cannot be read may be
      // followed by a line giving the cause.
      EXPECT_EQ(verdict_line(), c.last_line) << c.name << (bypass ? " (bypass)" : "");
      EXPECT_TRUE(status_window.ok_button.enabled()) << c.name;
      EXPECT_FALSE(exists(dir + "out.bin")) << c.name;
      EXPECT_FALSE(exists(dir + "out.kvt")) << c.name;
      EXPECT_FALSE(exists(dir + "original.bin.ktm")) << c.name;
      // The input must be unchanged byte for byte. This matters most where it is also named as the
      // target, in the same-file case and in the in-place case.
      EXPECT_EQ(read_file(dir + "original.bin"), original) << c.name;
    }
  }
  // The same-file error is the whole log.
  SetUp();
  click(menu_window.apply_new_button);
  type(apply_new_window.patch_edit, patch);
  // No file of this name is written by the test. The exact log below shows that the two names are
  // compared before any attempt to read is logged.
  type(apply_new_window.source_edit, "x.bin");
  type(apply_new_window.target_edit, "x.bin");
  click(apply_new_window.start_button);
  std::vector<std::string> expected = {
      "Error! File 'x.bin' used for both source and target files!",
      "Both filenames must be unique. If you wish to patch the source file directly,",
      "please use 'Apply patch to an existing file' instead."};
  EXPECT_EQ(log_lines(), expected);
}

// Each task window with the menu button that shows it, its rows' edit boxes
// and its start button.
struct Task {
  // The pointers refer to the global windows. The edit boxes stand in the order of the rows, with
  // the patch row at index 0, and tests use the index as the row number.
  libtavo::Button *menu_button;
  Window *window;
  std::vector<libtavo::Editbox *> edits;
  libtavo::Button *start;
};

// The order is relied on elsewhere: index 0 is the existing file, 1 the new file and 2 the
// creation of a patch. The expected rows in the command line test follow the same order.
std::vector<Task> tasks() {
  ApplyExistingWindow &e = apply_existing_window;
  ApplyNewWindow &n = apply_new_window;
  CreatePatchWindow &c = create_patch_window;
  return {
      {&menu_window.apply_existing_button, &e, {&e.patch_edit, &e.target_edit}, &e.start_button},
      {&menu_window.apply_new_button,
       &n,
       {&n.patch_edit, &n.source_edit, &n.target_edit},
       &n.start_button},
      {&menu_window.create_button,
       &c,
       {&c.patch_edit, &c.original_edit, &c.modified_edit},
       &c.start_button},
  };
}

HWND hwnd_of(libtavo::Widget &widget) {
  return reinterpret_cast<HWND>(widget.handle());
}

// A window's rectangle on the screen.
RECT screen_rect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

bool same_rect(const RECT &a, const RECT &b) {
  return EqualRect(&a, &b);
}

TEST_F(ProgramTest, StartWithAnEmptyRowSaysSoAndGivesThatRowTheFocus) {
  const std::string note = "File name missing: type one or pick one with \"Browse ...\".";
  for (int i = 0; i < 3; ++i) write_file(dir + "row" + std::to_string(i) + ".bin", original);
  Task last{};
  for (const Task &task : tasks()) {
    // The rows before `empty` named, the others empty: the first empty row is
    // the one meant.
    for (size_t empty = 0; empty < task.edits.size(); ++empty) {
      SetUp();
      click(*task.menu_button);
      for (size_t i = 0; i < empty; ++i)
        type(*task.edits[i], dir + "row" + std::to_string(i) + ".bin");
      click(*task.start);
      std::string where = text_of(hwnd_of(*task.window)) + ", row " + std::to_string(empty);
      EXPECT_EQ(visible_window(), task.window) << where;
      EXPECT_TRUE(task.window->status.visible()) << where;
      EXPECT_EQ(status_bar_text(*task.window), note) << where;
      EXPECT_EQ(GetFocus(), hwnd_of(*task.edits[empty])) << where;
      EXPECT_TRUE(log_lines().empty()) << where;
      EXPECT_FALSE(quit_requested) << where;
    }
    last = task;
  }
  // Naming the last row too starts the task; blanks are a name like any
  // other, and the flow reports that no such file can be read. The patch row
  // names a new file, so that nothing is asked.
  type(*last.edits[0], dir + "new.kvt");
  type(*last.edits.back(), " ");
  click(*last.start);
  EXPECT_EQ(visible_window(), &status_window);
  EXPECT_EQ(verdict_line(), "Failed! File cannot be read.");
}

// A key as the system delivers it to the control that has the keyboard: down
// and up, through the program's message pump. Keypad Enter is Return with the
// extended bit.
void press_key(libtavo::Widget &control, WPARAM key, bool extended = false) {
  HWND hwnd = hwnd_of(control);
  LPARAM down = 1 | LPARAM(MapVirtualKeyA(UINT(key), MAPVK_VK_TO_VSC)) << 16;
  if (extended) down |= 1 << 24;
  PostMessageA(hwnd, WM_KEYDOWN, key, down);
  PostMessageA(hwnd, WM_KEYUP, key, down | LPARAM(0xC0000000));
  pump();
}

// Return (or keypad Enter) in any row is a click on the start button: with
// every row named the task starts; with an empty row the note says so and
// that row gets the keyboard.
TEST_F(ProgramTest, ReturnInAnyRowStartsTheTaskAsItsStartButtonWould) {
  const std::string note = "File name missing: type one or pick one with \"Browse ...\".";
  for (const Task &task : tasks()) {
    for (size_t row = 0; row < task.edits.size(); ++row) {
      for (bool all_named : {true, false}) {
        SetUp();
        click(*task.menu_button);
        size_t named = all_named ? task.edits.size() : task.edits.size() - 1;
        for (size_t i = 0; i < named; ++i)
          type(*task.edits[i], dir + "missing" + std::to_string(i) + ".bin");
        task.edits[row]->focus();
        press_key(*task.edits[row], VK_RETURN, row % 2 == 1);
        std::string where = text_of(hwnd_of(*task.window)) + ", row " + std::to_string(row) +
                            (all_named ? "" : ", last row empty");
        if (all_named) {
          EXPECT_EQ(visible_window(), &status_window) << where;
          EXPECT_EQ(verdict_line(), "Failed! File cannot be read.") << where;
        } else {
          EXPECT_EQ(visible_window(), task.window) << where;
          EXPECT_TRUE(task.window->status.visible()) << where;
          EXPECT_EQ(status_bar_text(*task.window), note) << where;
          EXPECT_EQ(GetFocus(), hwnd_of(*task.edits.back())) << where;
          EXPECT_TRUE(log_lines().empty()) << where;
        }
      }
    }
  }
}

// The note takes room the window kept for it: the window stays where the user
// put it, at its size, with the client area it was laid out with. The note
// goes, and the window still stays, once the last row is named, here by
// letters typed into it.
TEST_F(ProgramTest, TheNoteMovesNothingAndGoesOnceEveryRowIsNamed) {
  for (const Task &task : tasks()) {
    SetUp();
    click(*task.menu_button);
    HWND window = hwnd_of(*task.window);
    SetWindowPos(window, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT outer = screen_rect(window);
    unsigned width = task.window->width(), height = task.window->height();
    std::string where = text_of(window);

    click(*task.start);
    ASSERT_TRUE(task.window->status.visible()) << where;
    EXPECT_TRUE(IsWindowVisible(status_bar_of(*task.window))) << where;
    EXPECT_TRUE(same_rect(outer, screen_rect(window))) << where;
    EXPECT_EQ(task.window->width(), width) << where;
    EXPECT_EQ(task.window->height(), height) << where;
    // The bar lies in the window, below the controls.
    RECT bar = screen_rect(status_bar_of(*task.window));
    RECT start = screen_rect(hwnd_of(*task.start));
    EXPECT_LE(bar.bottom, outer.bottom) << where;
    EXPECT_GE(bar.top, start.bottom) << where;

    for (size_t i = 0; i + 1 < task.edits.size(); ++i) {
      type(*task.edits[i], dir + "named.bin");
      EXPECT_TRUE(task.window->status.visible()) << where << ", " << i + 1 << " rows named";
    }
    HWND last = hwnd_of(*task.edits.back());
    for (char letter : std::string("x.bin")) PostMessageA(last, WM_CHAR, WPARAM(letter), 1);
    pump();
    EXPECT_EQ(text_of(last), "x.bin") << where;
    EXPECT_FALSE(task.window->status.visible()) << where;
    EXPECT_TRUE(same_rect(outer, screen_rect(window))) << where;
    EXPECT_EQ(task.window->height(), height) << where;
  }
}

// The limit of a name is 258 characters of any script, whatever number of
// bytes its letters take in UTF-8; a longer name is refused whole rather than
// cut into the name of another file.
TEST_F(ProgramTest, NamesOf258CharactersOfAnyScriptPassWholeAndLongerOnesAreRefused) {
  const std::string note = "File name too long: at most 258 characters.";
  write_file(dir + "original.bin", original);
  // Letters of one, two, three and four bytes.
  for (const std::string letter : {"n", "ж", "変", "𐌰"}) {
    auto name = [&](size_t characters) {
      std::string text;
      for (size_t i = 0; i < characters; ++i) text += letter;
      return text;
    };
    SetUp();
    click(menu_window.create_button);
    type(create_patch_window.patch_edit, dir + "p.kvt");
    type(create_patch_window.original_edit, dir + "original.bin");
    for (size_t characters : {259, 2000}) {
      type(create_patch_window.modified_edit, name(characters));
      click(create_patch_window.start_button);
      std::string where = letter + " x " + std::to_string(characters);
      EXPECT_EQ(visible_window(), &create_patch_window) << where;
      EXPECT_TRUE(create_patch_window.status.visible()) << where;
      EXPECT_EQ(status_bar_text(create_patch_window), note) << where;
      EXPECT_EQ(GetFocus(), hwnd_of(create_patch_window.modified_edit)) << where;
      EXPECT_TRUE(log_lines().empty()) << where;
    }
    type(create_patch_window.modified_edit, name(258));
    click(create_patch_window.start_button);
    EXPECT_EQ(visible_window(), &status_window) << letter;
    std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 3u) << letter;
    EXPECT_EQ(lines[2], "Reading file '" + name(258) + "' ...") << letter;
  }
}

TEST_F(ProgramTest, CloseBoxAndOkDoNothingWhileAnOperationRuns) {
  write_file(dir + "original.bin", original);
  write_file(dir + "modified.bin", modified);
  click(menu_window.create_button);
  type(create_patch_window.patch_edit, dir + "p.kvt");
  type(create_patch_window.original_edit, dir + "original.bin");
  type(create_patch_window.modified_edit, dir + "modified.bin");
  // Queued now, handled by the log while the operation runs.
  PostMessageA(reinterpret_cast<HWND>(status_window.handle()), WM_CLOSE, 0, 0);
  PostMessageA(reinterpret_cast<HWND>(status_window.ok_button.handle()), BM_CLICK, 0, 0);
  SendMessageA(reinterpret_cast<HWND>(create_patch_window.start_button.handle()), BM_CLICK, 0, 0);
  // Nothing posted is left: what finish draws (the focus on "Ok") may be.
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE));
  EXPECT_FALSE(quit_requested);
  EXPECT_TRUE(logged("Patch created successfully.")) << last_log_line();
  EXPECT_EQ(visible_window(), &status_window);

  request_close(status_window);
  EXPECT_TRUE(quit_requested);
  EXPECT_TRUE(status_window.visible());
}

// Looks at the real status window each time a running flow puts a line into
// its log: the log box's text is set once a line, and this hook on the box
// runs right after, inside the flow. Each look also clicks the close box.
class LogWatch {
public:
  // What one look found. The values are taken while the flow is still inside its logging call, so
  // they show the state at that line and not the final one.
  struct Look {
    std::string line; // the line just logged
    bool ok_enabled;
    bool close_ends; // the click on the close box asked for the end
  };

  // Replaces the window procedure of the log box and keeps the old one. The static pointer is set
  // first because the hook needs it as soon as it is installed, and there is one such pointer, so
  // one LogWatch can exist at a time.
  LogWatch() : box(hwnd_of(status_window.log)) {
    watch = this;
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&hook)));
  }
  // Undoes the constructor in reverse: the old procedure goes back before the pointer is cleared,
  // so the hook cannot run with a null pointer.
  ~LogWatch() {
    SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    watch = nullptr;
  }

  std::vector<Look> looks;

private:
  static LRESULT CALLBACK hook(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The old procedure runs first, so the new line is already in the box when look() reads it.
    // Reading the text sends other messages than WM_SETTEXT, so a look does not set off another
    // one.
    LRESULT result = CallWindowProcA(watch->previous, hwnd, message, wparam, lparam);
    if (message == WM_SETTEXT) watch->look();
    return result;
  }

  void look() {
    // Cleared before the click, so that the value stored below comes from this click and not from
    // an earlier look.
    quit_requested = false;
    // Default handling turns this system command into WM_CLOSE at once, within the call, so its
    // effect can be read on the next line.
    SendMessageA(hwnd_of(status_window), WM_SYSCOMMAND, SC_CLOSE, 0);
    looks.push_back(
        {last_log_line(), IsWindowEnabled(hwnd_of(status_window.ok_button)) != 0, quit_requested});
  }

  // A window procedure is given no object, so the hook finds its instance through this pointer.
  static LogWatch *watch;
  HWND box;
  WNDPROC previous;
};
LogWatch *LogWatch::watch = nullptr;

// "Ok" and the close box do nothing until the verdict and the lines that
// follow it are out; in place, the replacing lines follow with "Ok" enabled,
// and a click then still lets the flow end first.
TEST_F(ProgramTest, OkAndTheCloseBoxWaitForTheVerdictWhileTheFlowRuns) {
  std::string patch = make_patch(original, modified);
  write_file(dir + "original.bin", original);
  write_file(dir + "modified.bin", modified);
  write_file(dir + "target.bin", original);
  struct Case {
    const char *name;
    Task task;
    std::vector<std::string> names;
    const char *verdict; // the last line before "Ok" is enabled
    size_t lines_after_verdict;
  } cases[] = {
      {"create",
       tasks()[2],
       {dir + "new.kvt", dir + "original.bin", dir + "modified.bin"},
       "Patch size: 36 bytes, 1.2 % of the larger file.",
       0},
      {"apply",
       tasks()[1],
       {patch, dir + "original.bin", dir + "out.bin"},
       "The source was the original: the result is the modified file.",
       0},
      {"apply in place", tasks()[0], {patch, dir + "target.bin"}, "Patch applied successfully.", 4},
  };
  for (const Case &c : cases) {
    SetUp();
    click(*c.task.menu_button);
    for (size_t i = 0; i < c.names.size(); ++i) type(*c.task.edits[i], c.names[i]);
    std::vector<LogWatch::Look> looks;
    {
      LogWatch watch;
      click(*c.task.start);
      looks = watch.looks;
    }
    // Every line was looked at as it arrived.
    std::vector<std::string> seen;
    for (const LogWatch::Look &look : looks) seen.push_back(look.line);
    EXPECT_EQ(seen, log_lines()) << c.name;
    size_t verdict = std::find(seen.begin(), seen.end(), c.verdict) - seen.begin();
    ASSERT_LT(verdict, seen.size()) << c.name;
    EXPECT_EQ(seen.size() - 1 - verdict, c.lines_after_verdict) << c.name;
    for (size_t i = 0; i < looks.size(); ++i) {
      bool over = i > verdict;
      EXPECT_EQ(looks[i].ok_enabled, over) << c.name << ", at \"" << looks[i].line << "\"";
      EXPECT_EQ(looks[i].close_ends, over) << c.name << ", at \"" << looks[i].line << "\"";
    }
    EXPECT_TRUE(status_window.ok_button.enabled()) << c.name;
  }
  EXPECT_TRUE(quit_requested);
  EXPECT_TRUE(logged("Success!")) << last_log_line();
  EXPECT_EQ(read_file(dir + "target.bin"), modified);
  EXPECT_FALSE(exists(dir + "target.bin.ktm"));
}

// Once the verdict is out "Ok" has the keyboard, also in place where the
// replacing lines follow it: Return, keypad Enter or Space ends the program.
TEST_F(ProgramTest, OkHasTheKeyboardOnceTheOperationEndsAndItsKeyEndsTheProgram) {
  std::string patch = make_patch(original, modified);
  write_file(dir + "original.bin", original);
  write_file(dir + "modified.bin", modified);
  write_file(dir + "target.bin", original);
  struct Case {
    const char *name;
    Task task;
    std::vector<std::string> names;
    WPARAM key;
    bool extended;
  } cases[] = {
      {"create",
       tasks()[2],
       {dir + "new.kvt", dir + "original.bin", dir + "modified.bin"},
       VK_RETURN,
       false},
      {"apply", tasks()[1], {patch, dir + "original.bin", dir + "out.bin"}, VK_RETURN, true},
      {"apply in place", tasks()[0], {patch, dir + "target.bin"}, VK_SPACE, false},
      {"a failure", tasks()[1], {patch, dir + "absent.bin", dir + "out2.bin"}, VK_RETURN, false},
  };
  for (const Case &c : cases) {
    SetUp();
    click(*c.task.menu_button);
    for (size_t i = 0; i < c.names.size(); ++i) type(*c.task.edits[i], c.names[i]);
    click(*c.task.start);
    ASSERT_EQ(visible_window(), &status_window) << c.name;
    EXPECT_EQ(GetFocus(), hwnd_of(status_window.ok_button)) << c.name;
    EXPECT_FALSE(quit_requested) << c.name;
    press_key(status_window.ok_button, c.key, c.extended);
    EXPECT_TRUE(quit_requested) << c.name;
  }
  EXPECT_EQ(verdict_line(), "Failed! File cannot be read.");
}

// Answers the next file dialog of this process from another thread, as a
// user would: reads its title and filter entries and whether it offers the
// folder it shows, then types `name` into its file-name field and presses the
// default button, or cancels when `name` is empty. With `folder`, `name` is a
// folder: typed there, it takes the dialog into it, and "Choose this folder"
// chooses it.
class DialogAnswer {
public:
  explicit DialogAnswer(std::wstring name, bool folder = false)
      : name_(std::move(name)), folder_(folder) {
    thread_ = std::thread([this] { answer(); });
  }
  ~DialogAnswer() { thread_.join(); }

  std::string title;
  std::vector<std::string> filters;
  bool offers_folder = false;

private:
  // Called by EnumWindows for the top-level windows. "#32770" is the system's class for dialogs,
  // and the process check keeps out dialogs of other programs. Returning FALSE ends the search at
  // the first match, stored through the pointer passed along.
  static BOOL CALLBACK find(HWND hwnd, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    char class_name[16] = "";
    GetClassNameA(hwnd, class_name, sizeof class_name);
    if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) &&
        std::strcmp(class_name, "#32770") == 0) {
      *reinterpret_cast<HWND *>(found) = hwnd;
      return FALSE;
    }
    return TRUE;
  }

  void answer() {
    HWND dialog = nullptr;
    for (int i = 0; i < 600 && !dialog; ++i) {
      EnumWindows(find, reinterpret_cast<LPARAM>(&dialog));
      if (!dialog) Sleep(50);
    }
    if (!dialog) return;
    title = text_of(dialog);
    HWND filter_box = GetDlgItem(dialog, cmb1);
    int count = int(SendMessageA(filter_box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char entry[256] = "";
      SendMessageA(filter_box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
      filters.push_back(entry);
    }
    HWND folder_button = nullptr;
    EnumChildWindows(dialog, find_folder_button, reinterpret_cast<LPARAM>(&folder_button));
    offers_folder = folder_button != nullptr;
    if (name_.empty()) {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    SetDlgItemTextW(dialog, cmb13, name_.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (!folder_) return;
    // The button chooses the folder shown: pressed once the dialog shows the one typed. A
    // dialog without it is cancelled, so that the test fails on the row instead of waiting.
    for (int i = 0; i < 600 && wide(shown_folder(dialog)) != name_; ++i) Sleep(50);
    if (folder_button)
      PostMessageA(folder_button, BM_CLICK, 0, 0);
    else
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }

  static BOOL CALLBACK find_folder_button(HWND hwnd, LPARAM found) {
    if (class_of(hwnd) == "Button" && text_of(hwnd) == "Choose this folder") {
      *reinterpret_cast<HWND *>(found) = hwnd;
      return FALSE;
    }
    return TRUE;
  }

  // The dialog speaks in the narrow form it was opened with.
  static std::string shown_folder(HWND dialog) {
    char folder[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    return folder;
  }

  std::wstring name_;
  bool folder_;
  std::thread thread_;
};

// Answers the question the program may ask while it lives, from another
// thread, as a user would: notes the message box's title and text, then
// clicks Yes or No. `seen` tells whether a question came at all.
class QuestionAnswer {
public:
  explicit QuestionAnswer(bool yes) : yes_(yes), thread_([this] { answer(); }) {}
  ~QuestionAnswer() {
    stop_ = true;
    thread_.join();
  }

  std::atomic<bool> seen{false};
  std::string title, text;

private:
  static BOOL CALLBACK find(HWND hwnd, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) && class_of(hwnd) == "#32770") {
      *reinterpret_cast<HWND *>(found) = hwnd;
      return FALSE;
    }
    return TRUE;
  }

  void answer() {
    HWND box = nullptr;
    for (int i = 0; i < 1200 && !box && !stop_; ++i) {
      EnumWindows(find, reinterpret_cast<LPARAM>(&box));
      if (!box) Sleep(10);
    }
    if (!box) return;
    title = text_of(box);
    text = text_of(GetDlgItem(box, 0xFFFF));
    seen = true; // after the notes, which the asking thread reads once it sees this
    PostMessageA(box, WM_COMMAND, yes_ ? IDYES : IDNO, 0);
  }

  bool yes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A file that exists is replaced only once the user agrees: the patch to
// create, and the target of an apply to a new file, whichever way its name
// came (a save dialog asks nothing of its own). On No nothing is read or
// written and the task window stays with its rows; on Yes the flow runs.
TEST_F(ProgramTest, AnExistingOutputIsReplacedOnlyWhenTheUserAgrees) {
  std::string patch = make_patch(original, modified);
  write_file(dir + "original.bin", original);
  write_file(dir + "modified.bin", modified);
  struct Case {
    Task task;
    std::vector<std::string> names;
    std::string existing, title, question, verdict;
  } cases[] = {
      {tasks()[2],
       {dir + "thesis.txt", dir + "original.bin", dir + "modified.bin"},
       dir + "thesis.txt",
       "KVT : Create a new patch",
       "The patch '" + dir + "thesis.txt' exists already. Replace it?",
       "Patch created successfully."},
      {tasks()[1],
       {patch, dir + "modified.bin", dir + "out.bin"},
       dir + "out.bin",
       "KVT : Apply patch to a new file",
       "The target '" + dir + "out.bin' exists already. Replace it?",
       "Patch applied successfully."},
  };
  for (const Case &c : cases) {
    for (bool yes : {false, true}) {
      std::string where = c.title + (yes ? ", Yes" : ", No");
      SetUp();
      write_file(c.existing, "the user's own file");
      click(*c.task.menu_button);
      for (size_t i = 0; i < c.names.size(); ++i) type(*c.task.edits[i], c.names[i]);
      {
        QuestionAnswer user(yes);
        click(*c.task.start);
        EXPECT_TRUE(user.seen) << where;
        EXPECT_EQ(user.title, c.title) << where;
        EXPECT_EQ(user.text, c.question) << where;
      }
      if (yes) {
        EXPECT_EQ(visible_window(), &status_window) << where;
        EXPECT_TRUE(logged(c.verdict)) << where << ": " << last_log_line();
        EXPECT_NE(read_file(c.existing), "the user's own file") << where;
        continue;
      }
      EXPECT_EQ(visible_window(), c.task.window) << where;
      EXPECT_TRUE(log_lines().empty()) << where;
      EXPECT_EQ(read_file(c.existing), "the user's own file") << where;
      for (size_t i = 0; i < c.names.size(); ++i)
        EXPECT_EQ(text_of(hwnd_of(*c.task.edits[i])), c.names[i]) << where;
    }
  }
  // Picked in the save dialog, the name is asked about the same way.
  SetUp();
  write_file(dir + "picked.kvt", "the user's own file");
  click(menu_window.create_button);
  {
    DialogAnswer choose(wide(dir + "picked.kvt"));
    click(create_patch_window.patch_browse);
  }
  type(create_patch_window.original_edit, dir + "original.bin");
  type(create_patch_window.modified_edit, dir + "modified.bin");
  {
    QuestionAnswer user(false);
    click(create_patch_window.start_button);
    EXPECT_EQ(user.text, "The patch '" + dir + "picked.kvt' exists already. Replace it?");
  }
  EXPECT_EQ(visible_window(), &create_patch_window);
  EXPECT_EQ(read_file(dir + "picked.kvt"), "the user's own file");
}

// In place, the label promises the overwrite: only a target the user made
// read-only is asked about. Replaced, it keeps its read-only attribute.
TEST_F(ProgramTest, InPlaceAsksOnlyAboutAReadOnlyTarget) {
  std::string patch = make_patch(original, modified);
  const std::string target = dir + "target.bin";
  struct Case {
    bool read_only, yes;
    std::string content; // the target's afterwards
  } cases[] = {{true, false, original}, {true, true, modified}, {false, false, modified}};
  for (const Case &c : cases) {
    std::string where =
        std::string(c.read_only ? "read-only" : "writable") + (c.yes ? ", Yes" : ", No");
    SetUp();
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    write_file(target, original);
    if (c.read_only) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    click(menu_window.apply_existing_button);
    type(apply_existing_window.patch_edit, patch);
    type(apply_existing_window.target_edit, target);
    {
      QuestionAnswer user(c.yes);
      click(apply_existing_window.start_button);
      EXPECT_EQ(user.seen, c.read_only) << where;
      if (c.read_only) {
        EXPECT_EQ(user.title, "KVT : Apply patch to an existing file") << where;
        EXPECT_EQ(user.text, "The target '" + target + "' is read-only. Replace it?") << where;
      }
    }
    EXPECT_EQ(read_file(target), c.content) << where;
    bool asked_and_declined = c.read_only && !c.yes;
    EXPECT_EQ(visible_window(),
              asked_and_declined ? static_cast<Window *>(&apply_existing_window) : &status_window)
        << where;
    if (asked_and_declined) {
      EXPECT_TRUE(log_lines().empty()) << where;
      EXPECT_EQ(text_of(hwnd_of(apply_existing_window.target_edit)), target) << where;
    } else {
      EXPECT_TRUE(logged("Success!")) << where << ": " << last_log_line();
    }
    EXPECT_EQ((GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY) != 0, c.read_only)
        << where;
    EXPECT_FALSE(exists(target + ".ktm")) << where;
  }
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Writes the file through the wide system calls, so that its name on disk is
// the name given whatever code page the process uses.
void write_file_wide(const std::string &utf8_path, const std::string &content) {
  // CREATE_ALWAYS replaces an existing file. The wide path is what makes the name on disk
  // independent of the code page, so these files can serve as a check on the program's own
  // handling of names.
  HANDLE file =
      CreateFileW(wide(utf8_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << utf8_path;
  DWORD written = 0;
  WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
  CloseHandle(file);
}

// Looks up the exact wide name, so a file that the program created under a garbled name would not
// be found.
bool exists_wide(const std::string &utf8_path) {
  return GetFileAttributesW(wide(utf8_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every row but the patch's takes a folder as well: its dialog offers the
// folder it shows, which then fills the row.
TEST_F(ProgramTest, BrowseButtonsOpenTheirDialogAndFillTheirRow) {
  write_file(dir + "chosen.bin", "x");
  const std::string folder = dir + "chosen folder";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::vector<std::string> kvt = {"KVT files (*.kvt)", "All files (*.*)"};
  const std::vector<std::string> any = {"All files (*.*)"};
  struct Case {
    libtavo::Button *task_button;
    libtavo::Button *browse;
    libtavo::Editbox *edit;
    bool save;
    const std::vector<std::string> &filters;
    bool takes_folder;
  } cases[] = {
      {&menu_window.create_button, &create_patch_window.patch_browse,
       &create_patch_window.patch_edit, true, kvt, false},
      {&menu_window.create_button, &create_patch_window.original_browse,
       &create_patch_window.original_edit, false, any, true},
      {&menu_window.create_button, &create_patch_window.modified_browse,
       &create_patch_window.modified_edit, false, any, true},
      {&menu_window.apply_new_button, &apply_new_window.patch_browse, &apply_new_window.patch_edit,
       false, kvt, false},
      {&menu_window.apply_new_button, &apply_new_window.source_browse,
       &apply_new_window.source_edit, false, any, true},
      {&menu_window.apply_new_button, &apply_new_window.target_browse,
       &apply_new_window.target_edit, true, any, true},
      {&menu_window.apply_existing_button, &apply_existing_window.patch_browse,
       &apply_existing_window.patch_edit, false, kvt, false},
      {&menu_window.apply_existing_button, &apply_existing_window.target_browse,
       &apply_existing_window.target_edit, false, any, true},
  };
  for (const Case &c : cases) {
    SetUp();
    click(*c.task_button);
    type(*c.edit, "as typed");
    {
      DialogAnswer cancel(L"");
      click(*c.browse);
    }
    EXPECT_EQ(text_of(reinterpret_cast<HWND>(c.edit->handle())), "as typed");
    {
      DialogAnswer choose(wide(dir + "chosen.bin"));
      click(*c.browse);
      EXPECT_EQ(choose.filters, c.filters);
      EXPECT_EQ(choose.title.find("Save") != std::string::npos, c.save) << choose.title;
      EXPECT_EQ(choose.offers_folder, c.takes_folder) << choose.title;
    }
    EXPECT_EQ(text_of(reinterpret_cast<HWND>(c.edit->handle())), dir + "chosen.bin");
    if (!c.takes_folder) continue;
    {
      DialogAnswer choose(wide(folder), true);
      click(*c.browse);
    }
    EXPECT_EQ(text_of(reinterpret_cast<HWND>(c.edit->handle())), folder);
  }
  RemoveDirectoryA(folder.c_str());
}

TEST_F(ProgramTest, FileNamesInAnyScriptTypedAndChosen) {
  const std::string original_name = dir + "原本_ορίτζιναλ_оригинал.bin";
  const std::string modified_name = dir + "ändern_変更_изменён_αλλαγή.bin";
  const std::string patch_name = dir + "патч_補丁_תיקון.kvt";
  write_file_wide(original_name, original);
  write_file_wide(modified_name, modified);

  click(menu_window.create_button);
  type(create_patch_window.patch_edit, patch_name);
  {
    DialogAnswer choose(wide(original_name));
    click(create_patch_window.original_browse);
  }
  EXPECT_EQ(text_of(reinterpret_cast<HWND>(create_patch_window.original_edit.handle())),
            original_name);
  type(create_patch_window.modified_edit, modified_name);
  click(create_patch_window.start_button);
  EXPECT_EQ(log_lines().front(), "Creating patch file '" + patch_name + "' ...");
  EXPECT_TRUE(logged("Patch created successfully.")) << last_log_line();
  EXPECT_TRUE(exists_wide(patch_name));

  SetUp();
  const std::string restored_name = dir + "復元_восстановлен.bin";
  click(menu_window.apply_new_button);
  type(apply_new_window.patch_edit, patch_name);
  type(apply_new_window.source_edit, modified_name);
  type(apply_new_window.target_edit, restored_name);
  click(apply_new_window.start_button);
  EXPECT_EQ(last_log_line(), "The source was the modified file: the result is the original.");
  EXPECT_TRUE(exists_wide(restored_name));
  EXPECT_EQ(read_file(restored_name), original);
}

// Keys typed into an edit box arrive as characters through the program's own
// message loop; letters of any script reach the box whole.
TEST_F(ProgramTest, LettersOfAnyScriptTypedOnTheKeyboardArriveWhole) {
  click(menu_window.create_button);
  HWND edit = reinterpret_cast<HWND>(create_patch_window.patch_edit.handle());
  const std::string name = "ä変жα.kvt";
  // One message is posted for each UTF-16 unit, with a repeat count of 1. The letters used here
  // each fit in a single unit, so a message carries a whole letter.
  for (wchar_t letter : wide(name)) PostMessageW(edit, WM_CHAR, letter, 1);
  pump();
  EXPECT_EQ(text_of(edit), name);
}

// The rows of each task window, top to bottom, as the tasks() table has them.
std::vector<std::vector<std::string>> rows_of_every_task() {
  // Reads the windows whether they are shown or not, so the rows can be checked while the menu is
  // still in front.
  std::vector<std::vector<std::string>> rows;
  for (const Task &task : tasks()) {
    rows.emplace_back();
    for (libtavo::Editbox *edit : task.edits) rows.back().push_back(text_of(hwnd_of(*edit)));
  }
  return rows;
}

// The files a command line in its wide form names, as the program reads them:
// split by the toolkit, then made full paths.
std::vector<std::string> files_of(const std::wstring &command_line) {
  // Runs the same two steps in a row, first splitting the line into arguments and then turning
  // them into paths, so a test can feed in any command line without starting a process.
  orva::lstring arguments;
  libtavo::arguments_of(arguments, command_line.c_str());
  return file_names_of(arguments);
}

// The command line in its wide form: every name arrives whole, whatever its
// script, as a full path; a relative name is taken against the current folder
// at start-up, and the program's own name and empty arguments name no file.
TEST_F(ProgramTest, CommandLineNamesArriveWholeInAnyScriptAsFullPaths) {
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  // Relative names are resolved against the current folder, so it is moved to the test folder,
  // whose path is known.
  ASSERT_TRUE(SetCurrentDirectoryW(wide(dir).c_str()));
  // The folder ends in a backslash, so the search starts one character before it. For "C:\T\x\", 7
  // characters long, it starts at 5, finds the backslash at 4 and keeps the first 5 characters,
  // "C:\T\".
  std::string parent = dir.substr(0, dir.rfind('\\', dir.size() - 2) + 1);
  struct Case {
    std::string command_line;
    std::vector<std::string> names;
  } cases[] = {
      {"veltro.exe", {}},
      {"\"C:\\Program Files\\Veltro\\veltro.exe\"", {}},
      {"veltro.exe \"\" \"\"", {}},
      {"veltro.exe патч.kvt", {dir + "патч.kvt"}},
      {"\"C:\\Программы\\veltro.exe\" \"C:\\данные\\原本 1.bin\" D:\\αλλαγή.KVT "
       "\"..\\תיקון.kvt\" \"\" 𐌰𐌱.bin",
       {"C:\\данные\\原本 1.bin", "D:\\αλλαγή.KVT", parent + "תיקון.kvt", dir + "𐌰𐌱.bin"}},
  };
  for (const Case &c : cases) EXPECT_EQ(files_of(wide(c.command_line)), c.names) << c.command_line;
  // The old folder must be restored before the test ends, since Windows does not remove a folder
  // that is a process's current one.
  SetCurrentDirectoryW(before);
}

// Whatever task the user picks, the files the program was opened with are in
// its rows: the first ".kvt" in the patch row, the others in order below it.
TEST_F(ProgramTest, FilesOfTheCommandLineFillTheRowsOfEveryTask) {
  const std::string a = dir + "α.bin", b = dir + "б.bin", c = dir + "c.bin";
  // The ending counts in upper and mixed case too, so all three of these are patches.
  const std::string patch = dir + "パッチ.kvt", upper = dir + "P.KVT", mixed = dir + "two.kVt";
  // Two names that come close without being patches: one has ".kvt" in the middle, the other ends
  // in the letters but without the dot.
  const std::string not_patch = dir + "notes.kvt.txt", no_dot = dir + "skvt";
  struct Case {
    std::vector<std::string> names;
    // In the order of tasks(): apply to an existing file (patch, target),
    // apply to a new file (patch, source, target), create (patch, original,
    // modified).
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {{}, {{"", ""}, {"", "", ""}, {"", "", ""}}},
      {{patch}, {{patch, ""}, {patch, "", ""}, {patch, "", ""}}},
      {{a, b}, {{"", a}, {"", a, b}, {"", a, b}}},
      {{a, upper, b, c}, {{upper, a}, {upper, a, b}, {upper, a, b}}},
      {{patch, mixed, a}, {{patch, mixed}, {patch, mixed, a}, {patch, mixed, a}}},
      {{not_patch, no_dot, patch},
       {{patch, not_patch}, {patch, not_patch, no_dot}, {patch, not_patch, no_dot}}},
  };
  for (const Case &k : cases) {
    std::string where = std::to_string(k.names.size()) + " names" +
                        (k.names.empty() ? "" : ", the first " + k.names[0]);
    // The names are handed over afresh for each task, as at a new start, since only one task
    // window can be opened from the menu at a time.
    for (size_t t = 0; t < tasks().size(); ++t) {
      const Task task = tasks()[t];
      SetUp();
      take_file_names(k.names);
      // The menu still comes first; the rows wait in the windows behind it.
      EXPECT_EQ(visible_window(), &menu_window) << where;
      EXPECT_EQ(rows_of_every_task(), k.rows) << where;
      click(*task.menu_button);
      EXPECT_EQ(visible_window(), task.window) << where;
      // Read again after the click, because showing the window must not clear or change the rows
      // that were filled behind the menu.
      for (size_t i = 0; i < task.edits.size(); ++i)
        EXPECT_EQ(text_of(hwnd_of(*task.edits[i])), k.rows[t][i]) << where << ", task " << t;
    }
  }
}

// The whole road: a command line of names in several scripts, in any order
// around the patch, names the files that the chosen task works on.
TEST_F(ProgramTest, TasksWorkOnTheFilesOfTheCommandLine) {
  const std::string original_name = dir + "原本 ορίτζιναλ.bin";
  const std::string modified_name = dir + "изменён 変更.bin";
  const std::string patch_name = dir + "תיקון 𐌰.KVT";
  const std::string restored_name = dir + "復元 восстановлен.bin";
  write_file_wide(original_name, original);
  write_file_wide(modified_name, modified);
  auto command_line = [](std::vector<std::string> names) {
    std::string line = "veltro.exe";
    for (const std::string &name : names) line += " \"" + name + "\"";
    return wide(line);
  };

  take_file_names(files_of(command_line({original_name, modified_name, patch_name})));
  click(menu_window.create_button);
  click(create_patch_window.start_button);
  ASSERT_FALSE(log_lines().empty()) << status_bar_text(create_patch_window);
  EXPECT_EQ(log_lines().front(), "Creating patch file '" + patch_name + "' ...");
  EXPECT_TRUE(logged("Patch created successfully.")) << last_log_line();

  SetUp();
  take_file_names(files_of(command_line({modified_name, patch_name, restored_name})));
  click(menu_window.apply_new_button);
  click(apply_new_window.start_button);
  EXPECT_EQ(last_log_line(), "The source was the modified file: the result is the original.");
  EXPECT_EQ(read_file(restored_name), original);
}

// Files dropped on a task window: one on a row's edit box fills that row, a
// patch fills the patch row wherever it falls, and several at once, or one
// beside the edit boxes, fill the rows as the command line's files do. The
// rows held other names before.
TEST_F(ProgramTest, FilesDroppedOnATaskWindowFillTheRowUnderThem) {
  const std::string a = "C:\\данные\\файл 1.bin", b = "D:\\原本\\変更.bin";
  const std::string c = "E:\\αρχείο.dat", d = "F:\\𐌰𐌱\\😀.bin";
  const std::string patch = "G:\\パッチ\\補丁.KVT", patch2 = "H:\\патч.kVt";
  // The edit box of row i spans x 5 to 404 and y 25 + 55 i to 54 + 55 i.
  auto top = [](size_t row) { return LONG(25 + 55 * row); };
  for (const Task &task : tasks()) {
    const size_t n = task.edits.size();
    // Distinct old names in the rows show that a drop changes the rows it should fill and leaves
    // the others as they were.
    std::vector<std::string> old;
    for (size_t i = 0; i < n; ++i) old.push_back("old " + std::to_string(i));
    // Gives the old rows with the named ones changed, so a case lists only what the drop is
    // expected to alter.
    auto with = [&](std::vector<std::pair<size_t, std::string>> changes) {
      std::vector<std::string> rows = old;
      for (const auto &change : changes) rows[change.first] = change.second;
      return rows;
    };
    struct Case {
      std::string what;
      std::vector<std::string> names;
      POINT point;
      std::vector<std::string> rows;
    };
    std::vector<Case> cases;
    // The points lie on both sides of the box edges. With a box 400 wide and 30 high at x 5, the
    // corners (5, top) and (404, top + 29) are still inside, while x 405 and top + 30 are the
    // first pixels outside.
    for (size_t i = 0; i < n; ++i) {
      cases.push_back(
          {"on the middle of row " + std::to_string(i), {a}, {205, top(i) + 15}, with({{i, a}})});
      cases.push_back(
          {"on the top left of row " + std::to_string(i), {b}, {5, top(i)}, with({{i, b}})});
      cases.push_back({"on the bottom right of row " + std::to_string(i),
                       {c},
                       {404, top(i) + 29},
                       with({{i, c}})});
      cases.push_back(
          {"a patch on row " + std::to_string(i), {patch}, {100, top(i) + 10}, with({{0, patch}})});
      // A drop that misses the boxes goes by the order of the files, not by the nearest row. The
      // single file is not a patch, so it lands in row 1 whichever row it fell beside.
      cases.push_back({"below row " + std::to_string(i), {d}, {205, top(i) + 30}, with({{1, d}})});
      cases.push_back(
          {"on the label of row " + std::to_string(i), {d}, {205, top(i) - 10}, with({{1, d}})});
      cases.push_back({"beside row " + std::to_string(i), {d}, {405, top(i) + 15}, with({{1, d}})});
    }
    cases.push_back({"a patch beside the rows", {patch}, {520, 5}, with({{0, patch}})});
    // With several files the point no longer matters, though it is on row 0. The patch goes to row
    // 0 and the others follow from row 1; the window of two rows has room for one of them.
    cases.push_back({"several on row 0",
                     {a, b, patch, c},
                     {205, top(0) + 15},
                     n == 2 ? with({{0, patch}, {1, a}}) : with({{0, patch}, {1, a}, {2, b}})});
    // The first patch takes the patch row and the second is placed like an ordinary file in row 1,
    // even though both fell on the last row.
    cases.push_back({"two patches on the last row",
                     {patch, patch2},
                     {205, top(n - 1) + 15},
                     with({{0, patch}, {1, patch2}})});
    for (const Case &k : cases) {
      std::string where = text_of(hwnd_of(*task.window)) + ", " + k.what;
      SetUp();
      click(*task.menu_button);
      for (size_t i = 0; i < n; ++i) type(*task.edits[i], old[i]);
      // The files need not exist, since a drop only fills in names. The handle is kept to ask
      // afterwards whether the program gave it back.
      HDROP drop = file_drop::send(hwnd_of(*task.window), k.names, k.point);
      pump();
      // The receiver of a drop owns its handle and has to release it, also when the drop fell
      // beside the boxes.
      EXPECT_TRUE(file_drop::released(drop)) << where;
      EXPECT_EQ(visible_window(), task.window) << where;
      std::vector<std::string> rows;
      for (libtavo::Editbox *edit : task.edits) rows.push_back(text_of(hwnd_of(*edit)));
      EXPECT_EQ(rows, k.rows) << where;
    }
  }
}

// Every window's title bar shows the picture of the icon file that the
// executables carry.
TEST_F(ProgramTest, EveryWindowShowsTheProgramsIcon) {
  std::vector<uint32_t> expected = icon_file_pixels(32);
  // Fatal, because an icon file that could not be read would otherwise leave an empty list to
  // compare with.
  ASSERT_EQ(expected.size(), 32u * 32u);
  for (Window *window : all_windows) {
    // Both the big and the small icon are compared with the same picture of 32 by 32 pixels, so
    // the small one must not be a reduced version.
    for (WPARAM kind : {ICON_BIG, ICON_SMALL}) {
      HICON icon = reinterpret_cast<HICON>(SendMessageW(hwnd_of(*window), WM_GETICON, kind, 0));
      EXPECT_EQ(pixels_of(icon), expected) << text_of(hwnd_of(*window)) << ", kind " << kind;
    }
  }
}

} // namespace
