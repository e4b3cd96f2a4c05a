// kvt under Windows on paths longer than the system's ordinary limit: a patch
// applied to a file some 300 characters deep, and a patch set made from and
// applied to a folder 60 levels deep, the outputs read back byte for byte.
// The test makes and reads its files in the long form itself, so that what it
// checks does not lean on the code under test.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <windows.h>

namespace {

std::wstring wide(const std::string &text) {
  std::wstring out(text.size() + 1, L'\0');
  out.resize(
      size_t(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], int(out.size())) - 1));
  return out;
}

// The long form of a path under the current folder: no limit of length.
std::wstring long_form(const std::string &path) {
  wchar_t full[MAX_PATH];
  std::wstring relative = wide(path);
  std::wstring folder(full, GetFullPathNameW(L".", MAX_PATH, full, nullptr));
  for (wchar_t &c : relative)
    if (c == L'/') c = L'\\';
  return L"\\\\?\\" + folder + L"\\" + relative;
}

void make_folders(const std::string &path) {
  std::wstring name = long_form(path);
  for (size_t at = name.find(L'\\', 7); at != std::wstring::npos; at = name.find(L'\\', at + 1))
    CreateDirectoryW(name.substr(0, at).c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
      << path;
}

void write_file(const std::string &path, const std::string &content) {
  HANDLE file =
      CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  WriteFile(file, content.data(), DWORD(content.size()), &put, nullptr);
  CloseHandle(file);
  ASSERT_EQ(put, content.size()) << path;
}

std::string read_file(const std::wstring &name) {
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
  std::string content;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) content.append(block, got);
  CloseHandle(file);
  return content;
}

std::string read_file(const std::string &path) {
  return read_file(long_form(path));
}

// Every file and folder beneath a folder, by its path there: a file's
// content, or "<folder>".
void read_tree(const std::wstring &folder, const std::string &prefix,
               std::map<std::string, std::string> &tree) {
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string path = prefix + std::string(name.begin(), name.end());
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tree[path] = "<folder>";
      read_tree(folder + L"\\" + name, path + "/", tree);
    } else {
      tree[path] = read_file(folder + L"\\" + name);
    }
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
}

std::map<std::string, std::string> tree_of(const std::string &path) {
  std::map<std::string, std::string> tree;
  read_tree(long_form(path), "", tree);
  return tree;
}

void remove_tree(const std::wstring &folder) {
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName, path = folder + L"\\" + name;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
  }
  RemoveDirectoryW(folder.c_str());
}

// `levels` folders, one in another: "level_01/level_02/...".
std::string deep(int levels) {
  std::string path;
  for (int level = 1; level <= levels; ++level)
    path += (level > 1 ? "/level_" : "level_") + std::to_string(100 + level).substr(1);
  return path;
}

std::string windows_separators(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

class KvtLongPaths : public testing::Test {
protected:
  void SetUp() override {
    char here[MAX_PATH];
    home.assign(here, GetCurrentDirectoryA(MAX_PATH, here));
    remove_tree(long_form("cli_long_work"));
    ASSERT_TRUE(CreateDirectoryA("cli_long_work", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA("cli_long_work"));
    char work[MAX_PATH];
    folder.assign(work, GetCurrentDirectoryA(MAX_PATH, work));
  }
  void TearDown() override {
    SetCurrentDirectoryA(home.c_str());
    remove_tree(long_form("cli_long_work"));
  }
  std::string home, folder;
};

// A file of the old version and one of the new, with a run that changes and
// a length that grows.
const std::string old_content = std::string(5000, 'a') + "old middle" + std::string(3000, 'z');
const std::string new_content = std::string(5000, 'a') + "the new middle" + std::string(3500, 'z');

TEST_F(KvtLongPaths, ApplyAndApplyInPlaceOnAFileAbout300CharactersDeep) {
  // Made, as a shallow patch, from shallow files and from deep ones alike.
  const std::string there = deep(33);
  make_folders(there);
  write_file("old.bin", old_content);
  write_file("new.bin", new_content);
  write_file(there + "/old.bin", old_content);
  write_file(there + "/new.bin", new_content);
  ASSERT_GE(there.size() + 8, 300u);
  ToolRun made = run_kvt({"create", "p.kvt", "old.bin", "new.bin"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  ToolRun made_deep = run_kvt({"create", "deep.kvt", there + "/old.bin", there + "/new.bin"});
  ASSERT_EQ(made_deep.status, 0) << made_deep.out << made_deep.err;
  EXPECT_EQ(read_file("deep.kvt"), read_file("p.kvt"));

  // A result written beside the deep source, by a relative path.
  ToolRun applied = run_kvt({"apply", "p.kvt", there + "/old.bin", there + "/result.bin"});
  EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
  EXPECT_EQ(read_file(there + "/result.bin"), new_content);

  // In place, by the absolute path as Windows writes it, there and back.
  const std::string target = windows_separators(folder + "/" + there + "/old.bin");
  ToolRun forth = run_kvt({"apply-in-place", "p.kvt", target});
  EXPECT_EQ(forth.status, 0) << forth.out << forth.err;
  EXPECT_EQ(read_file(there + "/old.bin"), new_content);
  ToolRun back = run_kvt({"apply-in-place", "p.kvt", target});
  EXPECT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_EQ(read_file(there + "/old.bin"), old_content);
  // Nothing left beside it but the files the test made and wrote.
  EXPECT_EQ(tree_of(there).size(), 3u);
}

TEST_F(KvtLongPaths, SetOfAFolder60LevelsDeepMadeAndApplied) {
  // A changed file, a removed one and an added one at the deepest level, a
  // file on the way that stays, and an empty folder added beneath it all.
  const std::string inner = deep(60);
  make_folders("A/" + inner);
  make_folders("B/" + inner + "/added_folder");
  write_file("A/" + inner + "/changed.bin", old_content);
  write_file("B/" + inner + "/changed.bin", new_content);
  write_file("A/" + inner + "/gone.txt", "removed");
  write_file("B/" + inner + "/added.txt", "added");
  write_file("A/" + deep(30) + "/kept.txt", "kept");
  write_file("B/" + deep(30) + "/kept.txt", "kept");
  ToolRun made = run_kvt({"create", "s.kvts", "A", "B"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_NE(made.out.find("Files: 1 changed, 1 added, 1 removed, 1 unchanged."), std::string::npos)
      << made.out;
  const std::map<std::string, std::string> old_tree = tree_of("A"), new_tree = tree_of("B");

  // Into a target folder that does not exist yet.
  ToolRun into = run_kvt({"apply", "s.kvts", "A", "T"});
  EXPECT_EQ(into.status, 0) << into.out << into.err;
  EXPECT_EQ(tree_of("T"), new_tree);
  EXPECT_EQ(tree_of("A"), old_tree);

  // The folder itself, one way and back.
  ToolRun forth = run_kvt({"apply-in-place", "s.kvts", "A"});
  EXPECT_EQ(forth.status, 0) << forth.out << forth.err;
  EXPECT_EQ(tree_of("A"), new_tree);
  ToolRun back = run_kvt({"apply-in-place", "s.kvts", "A"});
  EXPECT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_EQ(tree_of("A"), old_tree);
}

} // namespace
