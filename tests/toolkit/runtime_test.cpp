// runtime_test.cpp -- the runtime: its native class, default parent and font, the message pump,
// the file-dialog record with its translated filter, the real dialogs coming up, and the
// question.
#include "tests/toolkit/rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace libtavo;

namespace {

// Reads the runtime's state through toolkit().p and compares it with what Windows reports for the
// same handles. The pump test posts native messages and counts the events that reach a Recorder's
// slot. The record tests build a FileDialog and inspect its fields without showing it. The last
// two tests open modal dialogs, which block the calling thread, so a DialogCanceller has to be
// alive before the call to close them from a second thread.
TEST(RuntimeInit, ClassDefaultParentFontAndBrush) {
  pToolkit &runtime = *toolkit().p;
  WNDCLASSA window{};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "tavo_window", &window));
  EXPECT_EQ(UINT(CS_HREDRAW | CS_VREDRAW), window.style);
  // A class brush given as a system colour is its index plus one, because a plain 0 would mean no
  // brush.
  EXPECT_EQ(HBRUSH(COLOR_BTNFACE + 1), window.hbrBackground);
  EXPECT_EQ(0, window.cbClsExtra);
  EXPECT_EQ(0, window.cbWndExtra);

  HWND parent = runtime.default_hwnd;
  EXPECT_EQ("tavo_window", rig::class_name(parent));
  EXPECT_EQ(DWORD(WS_POPUP), rig::own_style(parent));
  EXPECT_EQ(640, rig::window_rect(parent).right - rig::window_rect(parent).left);
  EXPECT_EQ(480, rig::window_rect(parent).bottom - rig::window_rect(parent).top);
  // The default parent shares its class with real windows but has no platform object behind it, so
  // the lookup must yield null rather than a stray pointer.
  EXPECT_EQ(nullptr, pWidget::bound(parent));

  LOGFONTA font{};
  ASSERT_TRUE(GetObjectA(runtime.default_font, sizeof font, &font));
  EXPECT_STREQ("Tahoma", font.lfFaceName);
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A negative height asks for the character height without internal leading. A point is 1/72
  // inch, so 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels.
  EXPECT_EQ(-MulDiv(9, dpi, 72), font.lfHeight);
  if (dpi == 96) {
    EXPECT_EQ(-12, font.lfHeight);
  }
  EXPECT_EQ(0, font.lfWeight);

  LOGBRUSH brush{};
  ASSERT_TRUE(GetObjectA(runtime.black_brush, sizeof brush, &brush));
  EXPECT_EQ(COLORREF(0), brush.lbColor);
  EXPECT_EQ(DWORD(sizeof(OSVERSIONINFOA)), runtime.os_version.dwOSVersionInfoSize);
  EXPECT_NE(0u, runtime.os_version.dwMajorVersion);
  EXPECT_EQ(unsigned(GetSystemMetrics(SM_CXSCREEN)), toolkit().screen_width());
  EXPECT_EQ(unsigned(GetSystemMetrics(SM_CYSCREEN)), toolkit().screen_height());
}

TEST(Manifest, BringsCommonControlsVersion6ForThisProcessor) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(nullptr, found);
  // Resource data carries no guaranteed terminator, so the string takes its length from
  // SizeofResource.
  std::string manifest(static_cast<const char *>(LockResource(LoadResource(nullptr, found))),
                       SizeofResource(nullptr, found));
  EXPECT_NE(std::string::npos, manifest.find("Common-Controls\" version=\"6.0.0.0\""));
  const char *processor =
      sizeof(void *) == 4 ? "processorArchitecture=\"x86\"" : "processorArchitecture=\"amd64\"";
  EXPECT_NE(std::string::npos, manifest.find(processor));

  // The comctl32 that the process loaded is the side-by-side version 6 assembly, not the
  // system directory's version 5.
  char path[MAX_PATH] = "";
  GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), path, MAX_PATH);
  std::string loaded = path;
  // The path is lowered first because find() is case-sensitive and the spelling of directory names
  // may vary.
  for (char &c : loaded) c = char(tolower(c));
  EXPECT_NE(std::string::npos, loaded.find("common-controls")) << path;
  EXPECT_NE(std::string::npos, loaded.find("_6.0.")) << path;
}

// Other messages may come in at any moment (the display's own events reach the
// thread's windows while the machine is busy), so the test counts only its own:
// no call dispatches more than one, and while the second close still waits, the
// call that dispatched the first says that more is pending.
TEST(RuntimeRun, DispatchesExactlyOneMessagePerCall) {
  Window window;
  window.create(0, 100, 100, "Pump");
  rig::Recorder closed;
  window.on_close = closed.slot();
  rig::pump();
  toolkit().run(); // an empty queue, or a message of the display's: no close either way
  EXPECT_EQ(0, closed.calls);

  PostMessageA(window.p.hwnd, WM_CLOSE, 0, 0);
  PostMessageA(window.p.hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(toolkit().pending());
  for (int call = 0; call < 10000 && closed.calls < 2; ++call) {
    int before = closed.calls;
    bool more = toolkit().run();
    ASSERT_LE(closed.calls - before, 1) << "one call dispatched two messages";
    if (closed.calls == 1) {
      EXPECT_TRUE(more) << "the second close was waiting";
    }
  }
  EXPECT_EQ(2, closed.calls);
  rig::pump();
  EXPECT_EQ(2, closed.calls);
}

// The NUL-separated entries of a dialog filter, up to the closing empty one.
std::vector<std::string> entries(const char *list) {
  std::vector<std::string> result;
  // Each step skips one entry and its NUL: "A (*.a)", NUL, "*.a", NUL, NUL gives two entries and
  // stops at the empty third. A null list gives none.
  for (; list && *list; list += strlen(list) + 1) result.push_back(list);
  return result;
}

TEST(FileDialogRecord, FilterTranslation) {
  using List = std::vector<std::string>;
  struct Row {
    const char *filter;
    List native;
  } rows[] = {
      {"KVT files;*.kvt|All files;*.*", {"KVT files (*.kvt)", "*.kvt", "All files (*.*)", "*.*"}},
      {"All files;*.*", {"All files (*.*)", "*.*"}},
      {"Images;*.png,*.bmp", {"Images (*.png,*.bmp)", "*.png;*.bmp"}},
      // two ";" give three parts: the entry is skipped
      {"Images;*.png;*.bmp|All files;*.*", {"All files (*.*)", "*.*"}},
      {"No patterns|All files;*.*", {"All files (*.*)", "*.*"}},
      {"A;*.a||B;*.b", {"A (*.a)", "*.a", "B (*.b)", "*.b"}},
      {"", {}},
      {nullptr, {}},
  };
  for (Row &row : rows) {
    char filename[MAX_PATH];
    FileDialog dialog(nullptr, filename, nullptr, row.filter, nullptr);
    EXPECT_EQ(row.native, entries(dialog.record.lpstrFilter)) << (row.filter ? row.filter : "null");
  }
}

TEST(FileDialogRecord, FieldsOwnerFlagsAndStartingDirectory) {
  Window owner;
  owner.create(0, 100, 100, "Owner");
  struct Row {
    Window *owner;
    const char *path, *directory;
  } rows[] = {
      {nullptr, "C:/games/patches/", "C:\\games\\patches\\"},
      {&owner, "C:\\already\\native", "C:\\already\\native"},
      {&owner, nullptr, ""},
  };
  for (Row &row : rows) {
    char filename[MAX_PATH] = "left over";
    FileDialog dialog(row.owner, filename, row.path, "All files;*.*", nullptr);
    const OPENFILENAMEA &record = dialog.record;
    if (sizeof(void *) == 4) {
      EXPECT_EQ(88u, record.lStructSize);
    }
    EXPECT_EQ(DWORD(sizeof(OPENFILENAMEA)), record.lStructSize);
    EXPECT_EQ(row.owner ? row.owner->p.hwnd : nullptr, record.hwndOwner);
    EXPECT_STREQ(row.directory, record.lpstrInitialDir);
    EXPECT_EQ(DWORD(0x81000), record.Flags); // explorer style, file must exist
    EXPECT_EQ(filename, record.lpstrFile);
    EXPECT_STREQ("", filename);
    EXPECT_EQ(DWORD(260), record.nMaxFile);
    ASSERT_NE(nullptr, record.lpstrDefExt);
    EXPECT_STREQ("", record.lpstrDefExt);
    EXPECT_EQ(nullptr, record.lpstrTitle);
    EXPECT_EQ(nullptr, record.lpstrCustomFilter);
    EXPECT_EQ(DWORD(0), record.nFilterIndex);
  }
}

// Cancels the first dialog that this thread shows, from another thread, and tells whether one
// came up within the time allowed.
class DialogCanceller {
public:
  // The id is taken on the constructing thread, which must therefore be the one that opens the
  // dialog.
  DialogCanceller() : thread_id(GetCurrentThreadId()), worker([this] { run(); }) {}
  ~DialogCanceller() {
    // Set before the join so that a worker that found no dialog leaves its loop after its current
    // sleep instead of running out the whole wait.
    stop = true;
    worker.join();
  }
  std::atomic<bool> seen{false};

private:
  DWORD thread_id;
  std::atomic<bool> stop{false};
  // Declared last: members are initialised in declaration order, and the thread reads the others
  // as soon as it starts.
  std::thread worker;

  // Runs for each window of the watched thread. #32770 is the class Windows gives its dialog
  // boxes. Returning false ends the enumeration at the first visible one.
  static BOOL CALLBACK find(HWND window, LPARAM found) {
    if (rig::class_name(window) == "#32770" && IsWindowVisible(window)) {
      *reinterpret_cast<HWND *>(found) = window;
      return false;
    }
    return true;
  }
  void run() {
    // 3000 rounds of 10 ms give a dialog about 30 seconds to appear. After that the worker gives
    // up and seen stays false.
    for (int i = 0; i < 3000 && !stop; i++) {
      HWND dialog = nullptr;
      EnumThreadWindows(thread_id, find, LPARAM(&dialog));
      if (dialog) {
        // Set before the cancel is posted: once the dialog closes, the test thread may read the
        // flag at once.
        seen = true;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(10);
    }
  }
};

TEST(FileDialog, RealDialogsComeUpAndCancelReturnsFalse) {
  for (auto dialog : {&Toolkit::file_open, &Toolkit::file_save}) {
    char filename[MAX_PATH] = "left over";
    bool chosen;
    bool seen;
    {
      DialogCanceller canceller;
      chosen = (toolkit().*dialog)(nullptr, filename, "C:/windows", "KVT files;*.kvt|All files;*.*",
                                   nullptr);
      seen = canceller.seen;
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(chosen);
    EXPECT_STREQ("", filename);
  }
}

TEST(FolderDialog, CancelLeavesThePathEmpty) {
  // Old content makes an untouched buffer visible: after a cancel the path must be empty, not what
  // was there before.
  char path[MAX_PATH] = "left over";
  bool chosen;
  bool seen;
  {
    DialogCanceller canceller;
    chosen = toolkit().folder_select(nullptr, path, 0);
    seen = canceller.seen;
  }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(chosen);
  EXPECT_STREQ("", path);
}

} // namespace
