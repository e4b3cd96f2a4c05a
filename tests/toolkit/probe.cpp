// probe.cpp -- the Win32 test rig's probe: windows and controls read back through the system,
// Return posted as the keyboard posts it, and the question answered from another thread.
#include "tests/toolkit/probe.h"

#include "tests/toolkit/rig.h"

#include <atomic>
#include <thread>

using namespace libtavo;

namespace rig {

bool show_on_screen(Window &window) {
  window.show(true);
  return wait_until([&] { return IsWindowVisible(window.p.hwnd) != 0; });
}

bool has_keyboard(FormControl &control) {
  return GetFocus() == control.p.hwnd;
}

bool focus_and_wait(FormControl &control) {
  control.focus();
  return wait_until([&] { return has_keyboard(control); });
}

// The pump's dialog handling moves the keyboard when Tab reaches it.
void press_tab(Window &) {
  HWND focus = GetFocus();
  PostMessageA(focus, WM_KEYDOWN, VK_TAB, 0);
  PostMessageA(focus, WM_KEYUP, VK_TAB, LPARAM(0xC0000001));
}

// The keypad's Enter is Return with the extended-key bit; the pump's dialog handling then
// presses what Return presses.
void press_return(Window &, bool keypad) {
  LPARAM down = keypad ? 0x01000001 : 1;
  HWND focus = GetFocus();
  PostMessageA(focus, WM_KEYDOWN, VK_RETURN, down);
  PostMessageA(focus, WM_KEYUP, VK_RETURN, down | LPARAM(0xC0000000));
  pump();
}

namespace {

Answer answer_of(int id) {
  return id == IDYES ? Answer::yes : id == IDNO ? Answer::no : Answer::none;
}

// Answers the first message box this thread shows, from another thread, after noting what it
// shows once it has the keyboard.
class MessageBoxProbe : public QuestionProbe {
public:
  explicit MessageBoxProbe(Reply answer)
      : reply(answer), thread_id(GetCurrentThreadId()), worker([this] { run(); }) {}
  ~MessageBoxProbe() override {
    if (worker.joinable()) worker.join();
  }

  QuestionSeen seen() override {
    if (worker.joinable()) worker.join();
    return notes;
  }

private:
  Reply reply;
  DWORD thread_id;
  QuestionSeen notes;
  std::thread worker;

  static BOOL CALLBACK find(HWND window, LPARAM found) {
    if (class_name(window) == "#32770" && IsWindowVisible(window)) {
      *reinterpret_cast<HWND *>(found) = window;
      return false;
    }
    return true;
  }
  void run() {
    HWND box = nullptr;
    for (int i = 0; i < 3000 && !box; i++) {
      EnumThreadWindows(thread_id, find, LPARAM(&box));
      if (!box) Sleep(10);
    }
    if (!box) return;
    // The box takes the focus once it is shown; the answer waits for it.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    for (int i = 0; i < 300; i++) {
      if (GetGUIThreadInfo(thread_id, &info) && info.hwndFocus && GetParent(info.hwndFocus) == box)
        break;
      Sleep(10);
    }
    notes.title = window_text(box);
    notes.text = window_text(GetDlgItem(box, 0xFFFF));
    notes.owner = reinterpret_cast<NativeHandle>(GetWindow(box, GW_OWNER));
    for (int id : {IDYES, IDNO})
      if ((style(GetDlgItem(box, id)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        notes.default_answer = answer_of(id);
    if (info.hwndFocus) notes.focused = answer_of(GetDlgCtrlID(info.hwndFocus));
    notes.seen = true;
    switch (reply) {
    case Reply::yes: PostMessageA(box, WM_COMMAND, IDYES, 0); break;
    case Reply::no: PostMessageA(box, WM_COMMAND, IDNO, 0); break;
    case Reply::enter: {
      HWND focus = info.hwndFocus ? info.hwndFocus : box;
      PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
      PostMessageA(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
      // Still shown a while after Return: Yes ends it, so that the test fails instead of hanging.
      for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); i++) Sleep(10);
      if (IsWindow(box) && IsWindowVisible(box)) PostMessageA(box, WM_COMMAND, IDYES, 0);
      break;
    }
    }
  }
};

} // namespace

std::unique_ptr<QuestionProbe> answer_next_question(Reply reply) {
  return std::unique_ptr<QuestionProbe>(new MessageBoxProbe(reply));
}

} // namespace rig
