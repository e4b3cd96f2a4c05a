// The program's windows under faults of the machine, driven in-process: the
// status window's last line tells the truth, "Ok" ends up enabled, and every
// file is whole.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/patcher_windows.h"
#include "fault_files.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// Keeps running the toolkit until it reports nothing pending, so the work a click sets off has
// been handled before a test looks at the result.
void pump() {
  while (libtavo::toolkit().pending()) libtavo::toolkit().run();
}

void click(libtavo::FormControl &button) {
  // SendMessageA returns only after the button has processed BM_CLICK; pump() then deals with
  // whatever that left queued.
  SendMessageA(reinterpret_cast<HWND>(button.handle()), BM_CLICK, 0, 0);
  pump();
}

void type(libtavo::Editbox &edit, const std::string &text) {
  SetWindowTextA(reinterpret_cast<HWND>(edit.handle()), text.c_str());
}

std::string last_log_line() {
  HWND log = reinterpret_cast<HWND>(status_window.log.handle());
  // One more than the text length, because GetWindowTextA also writes a terminating null; it
  // returns the length without it, and the resize below cuts the string to that.
  std::string all(GetWindowTextLengthA(log) + 1, '\0');
  all.resize(GetWindowTextA(log, &all[0], int(all.size())));
  if (all.size() >= 2) all.resize(all.size() - 2); // the last line break
  // With the final break gone, the last "\r\n" left stands before the wanted line:
  // "A\r\nSuccess!\r\n" is cut from 13 to 11 characters, the break is found at 1, and the text
  // from 3 on is "Success!". A log of one line has no break left and is returned whole, an empty
  // one as "".
  size_t start = all.rfind("\r\n");
  return start == std::string::npos ? all : all.substr(start + 2);
}

// True when the log holds the line.
bool logged(const std::string &line) {
  HWND log = reinterpret_cast<HWND>(status_window.log.handle());
  std::string all(GetWindowTextLengthA(log) + 1, '\0');
  all.resize(GetWindowTextA(log, &all[0], int(all.size())));
  // The break put in front lets the first line match like the others; with a break required on
  // both sides, a mere part of a line doesn't count.
  return ("\r\n" + all).find("\r\n" + line + "\r\n") != std::string::npos;
}

std::string title_of(libtavo::Window &window) {
  char text[256] = {};
  GetWindowTextA(reinterpret_cast<HWND>(window.handle()), text, sizeof text);
  return text;
}

class GuiFaults : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // googletest may call SetUpTestSuite again in the same process, as with --gtest_repeat, while
    // setup_program() must run only once.
    static bool set_up = false;
    if (!set_up) setup_program();
    set_up = true;
  }

  void SetUp() override {
    // The windows are globals that outlive each test, so every test starts by hiding them and
    // resetting the log, the button and the flags. The casts give the list a single element type.
    for (libtavo::Window *window : {static_cast<libtavo::Window *>(&menu_window),
                                    static_cast<libtavo::Window *>(&status_window),
                                    static_cast<libtavo::Window *>(&apply_existing_window),
                                    static_cast<libtavo::Window *>(&apply_new_window),
                                    static_cast<libtavo::Window *>(&create_patch_window)})
      window->hide();
    status_window.log.set_text("");
    status_window.ok_button.disable();
    status_window.busy = false;
    quit_requested = false;
    menu_window.show(true);
    pump();
  }

  void apply_in_place(const std::string &file) {
    click(menu_window.apply_existing_button);
    type(apply_existing_window.patch_edit, patch);
    type(apply_existing_window.target_edit, file);
    click(apply_existing_window.start_button);
    EXPECT_TRUE(status_window.ok_button.enabled());
  }

  void apply_to_new_file(const std::string &source, const std::string &output) {
    click(menu_window.apply_new_button);
    type(apply_new_window.patch_edit, patch);
    type(apply_new_window.source_edit, source);
    type(apply_new_window.target_edit, output);
    click(apply_new_window.start_button);
    EXPECT_TRUE(status_window.ok_button.enabled());
  }

  ScratchFolder scratch;
  // Both paths are built from `scratch`, so it must stay declared before them: members are
  // initialised in order of declaration.
  const std::string patch = scratch / "p.kvt", target = scratch / "target";
  const Bytes old_content = content(8192, 1), new_content = content(12288, 2);
};

TEST_F(GuiFaults, TargetHeldOpenByAnotherProgram) {
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  HANDLE holder = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  apply_in_place(target);
  CloseHandle(holder);
  EXPECT_TRUE(logged("Failed! Target file could not be replaced.")) << last_log_line();
  EXPECT_EQ(last_log_line(),
            "Another program holds the file open and keeps it from being written.");
  EXPECT_TRUE(read_bytes(target) == old_content);
  EXPECT_FALSE(fs::exists(target + ".ktm"));
}

// Answers Yes to the first message box of this process, from another thread.
BOOL CALLBACK find_message_box(HWND hwnd, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  char name[16] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) && !strcmp(name, "#32770")) {
    *reinterpret_cast<HWND *>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

void answer_yes() {
  HWND box = nullptr;
  for (int i = 0; i < 1000 && !box; ++i) {
    EnumWindows(find_message_box, reinterpret_cast<LPARAM>(&box));
    if (!box) Sleep(10);
  }
  if (box) PostMessageA(box, WM_COMMAND, IDYES, 0);
}

// The user agrees to replace a read-only target: the attribute is taken off
// for the move and put on the new content.
TEST_F(GuiFaults, ReadOnlyTarget) {
  write_bytes(target, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, new_content));
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  std::thread user(answer_yes);
  apply_in_place(target);
  user.join();
  DWORD attributes = GetFileAttributesA(target.c_str());
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(logged("Success!")) << last_log_line();
  EXPECT_TRUE(read_bytes(target) == new_content);
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fs::exists(target + ".ktm"));
}

// On the 16 KiB disk that scripts/test.d/faults.sh prepares.
TEST_F(GuiFaults, DiskFillsUp) {
  const char *disk = getenv("KVT_SMALL_DISK");
  if (!disk || !*disk) GTEST_SKIP() << "no small disk prepared (KVT_SMALL_DISK)";
  std::string on_disk = (fs::path(disk) / "target").string();
  // 20000 bytes can't fit on a disk of 16384. Source and patch stay in the scratch folder, so only
  // the output uses that disk.
  Bytes large = content(20000, 4);
  std::string source = scratch / "source";
  write_bytes(source, old_content);
  ASSERT_TRUE(make_patch(patch, old_content, large));
  apply_to_new_file(source, on_disk);
  EXPECT_TRUE(logged("Failed! Output file could not be written.")) << last_log_line();
  EXPECT_FALSE(fs::exists(on_disk));

  // A second flow in the same test needs the windows and the log back in their starting state, or
  // lines of the first flow could satisfy the checks.
  SetUp();
  // The old 8192 bytes fit, but leave far too little room for the 20000 new ones.
  write_bytes(on_disk, old_content);
  apply_in_place(on_disk);
  EXPECT_TRUE(logged("Failed! Output file could not be written.")) << last_log_line();
  EXPECT_TRUE(read_bytes(on_disk) == old_content);
  EXPECT_FALSE(fs::exists(on_disk + ".ktm"));
  // This file lies outside the scratch folder and would take up half the disk in a later run.
  fs::remove(on_disk);
}

// Files of 5 GiB and more, in the 32-bit program as in the 64-bit one: the
// patch is made and applied through the windows; while the engine runs the
// status window's title shows the share done, and its own title after.
TEST_F(GuiFaults, FilesOf5GiBRoundTrip) {
  const unsigned long long size = 5ull << 30;
  std::string original = scratch / "original", modified = scratch / "modified";
  std::string result = scratch / "result";
  ASSERT_TRUE(make_sparse(original, size) && make_sparse(modified, size + 7));
  {
    std::fstream edit(modified, std::ios::in | std::ios::out | std::ios::binary);
    edit.seekp(std::streamoff(size - 2));
    edit.write("changed", 7);
  }
  click(menu_window.create_button);
  type(create_patch_window.patch_edit, patch);
  type(create_patch_window.original_edit, original);
  type(create_patch_window.modified_edit, modified);
  click(create_patch_window.start_button);
  EXPECT_TRUE(logged("Patch created successfully.")) << last_log_line();
  EXPECT_EQ(title_of(status_window), "KVT : Create patch");

  SetUp();
  apply_to_new_file(original, result);
  EXPECT_TRUE(logged("Patch applied successfully.")) << last_log_line();
  EXPECT_EQ(last_log_line(), "The source was the original: the result is the modified file.");
  EXPECT_EQ(title_of(status_window), "KVT : Apply patch");
  EXPECT_EQ(fs::file_size(result), size + 7);
  std::ifstream check(result, std::ios::binary);
  char tail[7] = {};
  check.seekg(std::streamoff(size - 2)).read(tail, 7);
  EXPECT_EQ(std::string(tail, 7), "changed");
  check.close();

  // And back: applied to the modified file, the patch gives the original.
  SetUp();
  fs::remove(result);
  apply_to_new_file(modified, result);
  EXPECT_TRUE(logged("Patch applied successfully.")) << last_log_line();
  EXPECT_EQ(last_log_line(), "The source was the modified file: the result is the original.");
  EXPECT_EQ(fs::file_size(result), size);

  // What the engine's progress shows, and what the end of the flow puts back.
  status_window.begin("KVT : Apply patch");
  status_window.progress(size / 4, size);
  EXPECT_EQ(title_of(status_window), "KVT : Apply patch - 25 %");
  status_window.finish();
  EXPECT_EQ(title_of(status_window), "KVT : Apply patch");
}

} // namespace
