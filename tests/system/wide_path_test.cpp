// The paths the Windows system layer hands to the system: as written while
// short, in the long form past the ordinary limit; and the layer's calls on a
// folder 60 levels deep, which only the long form reaches.
#include "system/file_io.h"
#include "system/file_system.h"
#include "system/folder.h"
#include "system/win32/wide_path.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace {

std::wstring current_folder() {
  wchar_t here[MAX_PATH];
  return std::wstring(here, GetCurrentDirectoryW(MAX_PATH, here));
}

TEST(SystemPath, ShortAsWrittenLongInTheLongForm) {
  const std::string a(250, 'a'), b(250, 'b'), c(250, 'c');
  const std::wstring wa(a.begin(), a.end()), wb(b.begin(), b.end()), wc(c.begin(), c.end());
  const std::wstring here = current_folder();
  struct Case {
    std::string path;
    std::wstring given;
  } cases[] = {
      {"short/name.txt", L"short/name.txt"},
      {"C:/short/../name.txt", L"C:/short/../name.txt"},
      {"NUL", L"NUL"},
      {"\\\\?\\C:\\" + a + "\\" + b, L"\\\\?\\C:\\" + wa + L"\\" + wb},
      // Made absolute, with "/" as "\" and ".." taken away.
      {a + "/" + b, L"\\\\?\\" + here + L"\\" + wa + L"\\" + wb},
      {"C:/" + a + "/./" + c + "/../" + b, L"\\\\?\\C:\\" + wa + L"\\" + wb},
      {"\\\\server\\share\\" + a + "\\" + b, L"\\\\?\\UNC\\server\\share\\" + wa + L"\\" + wb},
  };
  for (const Case &one : cases) EXPECT_EQ(system_path(one.path.c_str()), one.given) << one.path;
}

// The test's own long form of a path under the current folder, so that what
// it checks does not lean on the code under test.
bool exists(const std::string &path) {
  std::wstring name = L"\\\\?\\" + current_folder() + L"\\" + wide(path.c_str());
  for (wchar_t &c : name)
    if (c == L'/') c = L'\\';
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool write(const std::string &path, const std::string &content) {
  OutputFile file;
  return file.open(path.c_str()) &&
         file.write(reinterpret_cast<const uint8 *>(content.data()), content.size()) &&
         file.close();
}

bool is_leftover(const char *name) {
  return std::string(name) == "left.tmp";
}

TEST(DeepFolder, EveryCallOfTheLayerReachesIt) {
  // 60 levels of 9 characters: some 540 in all.
  std::vector<std::string> levels;
  // A name of this run's own: one that failed may have left its files.
  const std::string work = "deep_work_" + std::to_string(GetCurrentProcessId());
  std::string deep = work;
  for (int level = 0; level <= 60; ++level) {
    if (level > 0) deep += "/level_" + std::to_string(100 + level).substr(1);
    write_fault fault = write_fault::none;
    ASSERT_TRUE(make_folder(deep.c_str(), &fault)) << level;
    levels.push_back(deep);
  }
  EXPECT_EQ(path_info(deep.c_str()).kind, PathKind::folder);
  EXPECT_TRUE(is_folder(deep.c_str()));
  EXPECT_TRUE(exists_as_other_than_file(deep.c_str()));

  const std::string file = deep + "/file.bin", left = deep + "/left.tmp";
  ASSERT_TRUE(write(file, "content"));
  ASSERT_TRUE(write(left, "left by a run that ended"));
  PathInfo info = path_info(file.c_str());
  EXPECT_EQ(info.kind, PathKind::file);
  EXPECT_EQ(info.size, 7u);
  EXPECT_FALSE(exists_as_other_than_file(file.c_str()));
  std::vector<FolderEntry> entries;
  EXPECT_TRUE(list_folder(deep.c_str(), entries));
  EXPECT_EQ(entries.size(), 2u);
  uint64 free_bytes = 0;
  EXPECT_TRUE(free_space_for(file.c_str(), &free_bytes));
  EXPECT_GT(free_bytes, 0u);

  // A leftover is removed, unless a run holds it.
  FileLock lock;
  write_fault fault = write_fault::none;
  ASSERT_TRUE(lock_file(left.c_str(), lock, &fault));
  remove_abandoned_files(deep + "/", is_leftover);
  EXPECT_TRUE(exists(left));
  unlock_file(lock);
  remove_abandoned_files(deep + "/", is_leftover);
  EXPECT_FALSE(exists(left));
  EXPECT_TRUE(exists(file));

  // A staged output moved over the file, in one step and in a batch.
  bool taken = false;
  const std::string staged = deep + "/staged.tmp";
  ASSERT_TRUE(create_locked_file(staged.c_str(), lock, &taken, &fault));
  EXPECT_TRUE(move_over(staged.c_str(), file.c_str(), lock, &fault));
  EXPECT_FALSE(exists(staged));
  ASSERT_TRUE(write(staged, "again"));
  EXPECT_TRUE(move_unflushed(staged.c_str(), file.c_str(), &fault));
  EXPECT_EQ(path_info(file.c_str()).size, 5u);

  remove_file(file.c_str());
  EXPECT_FALSE(exists(file));
  for (size_t level = levels.size(); level-- > 0;)
    EXPECT_TRUE(remove_folder(levels[level].c_str())) << level;
  EXPECT_FALSE(exists(work));
}

} // namespace
