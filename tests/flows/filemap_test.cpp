// The mapped file: what it maps, what it refuses, and (on Windows) its sharing rules.
#include "system/filemap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, named after the test, under the current directory.
class FilemapTest : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::current_path() / "filemap_work" /
          testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted run may have left, so that checks for a missing file start from
    // an empty folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string make_file(const char *name, const std::string &content) {
    std::string path = (dir / name).string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete and no writer holds it when a test maps it. Binary mode keeps the bytes as
    // given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string content_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
};

TEST_F(FilemapTest, MapsAWholeFile) {
  std::string path = make_file("abc", "ABC");
  filemap file;
  ASSERT_TRUE(file.open(path.c_str(), filemap::mode_read));
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(file.data()), 3), "ABC");
  file.close();
  EXPECT_EQ(file.data(), nullptr);
  file.close(); // a second close does nothing
  // Closing an object that never opened a file must be harmless too.
  filemap never_opened;
  never_opened.close();
}

// An empty file is a file: it maps as a block of no bytes at a real address.
TEST_F(FilemapTest, MapsAnEmptyFileAsAnEmptyBlock) {
  std::string path = make_file("empty", "");
  filemap file;
  ASSERT_TRUE(file.open(path.c_str(), filemap::mode_read));
  // Both mmap and CreateFileMapping fail for a length of zero, so an empty file needs a path of
  // its own. The address must not be null, because null is what a closed or failed map shows.
  EXPECT_NE(file.data(), nullptr);
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(file.last_fault(), filemap::fault::none);
  file.close();
  EXPECT_EQ(file.data(), nullptr);
}

// A second open releases the first mapping and maps the new file, on every system.
TEST_F(FilemapTest, OpeningAgainMapsTheNewFile) {
  std::string first = make_file("first", "ABC"), second = make_file("second", "DEFG");
  filemap file;
  ASSERT_TRUE(file.open(first.c_str(), filemap::mode_read));
  // There is no close between the two opens: open itself must drop the earlier mapping.
  ASSERT_TRUE(file.open(second.c_str(), filemap::mode_read));
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(file.data()), 4), "DEFG");
  // A failed open also lets go of the mapping held before it, so data and size do not go on
  // describing the second file.
  EXPECT_FALSE(file.open((dir / "missing").string().c_str(), filemap::mode_read));
  EXPECT_EQ(file.data(), nullptr);
  EXPECT_EQ(file.size(), 0u);
#ifdef _WIN32
  // The first file was let go: it may be written again.
  HANDLE writer = CreateFileA(first.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // The share mode of 0 asks for the file alone, so this open would fail if the map still held a
  // handle on it.
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
#endif
}

TEST_F(FilemapTest, RefusesWhatItCannotMapAndSaysWhy) {
  std::string existing = make_file("existing", "ABC");
  using fault = filemap::fault;
  struct Case {
    const char *what;
    std::string path;
    unsigned mode;
    fault why;
  } cases[] = {
      {"missing file", (dir / "missing").string(), filemap::mode_read, fault::missing},
      {"missing folder", (dir / "nowhere" / "file").string(), filemap::mode_read, fault::missing},
      {"folder", dir.string(), filemap::mode_read, fault::folder},
      // Unsupported and unknown modes touch nothing: the file keeps its content.
      {"mode_write", existing, filemap::mode_write, fault::other},
      {"mode_readwrite", existing, filemap::mode_readwrite, fault::other},
      {"mode_writeread", existing, filemap::mode_writeread, fault::other},
      {"mode 4", existing, 4, fault::other},
#ifndef _WIN32
      {"device", "/dev/null", filemap::mode_read, fault::not_regular},
#endif
  };
  for (const Case &c : cases) {
    // A new object for each case, so the fault read below cannot be left over from the case
    // before.
    filemap file;
    EXPECT_FALSE(file.open(c.path.c_str(), c.mode)) << c.what;
    EXPECT_EQ(file.data(), nullptr) << c.what;
    EXPECT_EQ(file.last_fault(), c.why) << c.what;
  }
  // Checked after all the cases, because a write mode that got as far as opening the file could
  // have emptied it.
  EXPECT_EQ(content_of(existing), "ABC");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A sparse file a few bytes over 4 GiB: its size cut to 32 bits would read 3.
TEST_F(FilemapTest, RefusesAFileOf4GiBOrMore) {
  std::string path = (dir / "huge").string();
  // The shift is done in long long, as 1 << 32 does not fit a 32-bit int. The size is 4294967299.
  const long long size = (1LL << 32) + 3;
#ifdef _WIN32
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = size;
  ASSERT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle));
  // The handle shares nothing, so it has to be closed before the map is tried, or the open would
  // fail over sharing and not over size.
  CloseHandle(handle);
#else
  make_file("huge", "");
  // Extends the empty file without writing 4 GiB of data.
  fs::resize_file(path, size);
#endif
  filemap file;
  EXPECT_FALSE(file.open(path.c_str(), filemap::mode_read));
  EXPECT_EQ(file.data(), nullptr);
  EXPECT_EQ(file.last_fault(), filemap::fault::too_large);
}

#ifdef _WIN32
// Shares reading and writing, so this handle does not itself shut out a reader or another writer.
// When it clashes with a map, the refusal comes from what the map's own open does not share.
HANDLE open_for_writing(const std::string &path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(FilemapTest, AMappedFileCannotBeWrittenOrDeleted) {
  std::string path = make_file("mapped", "ABC");
  filemap file;
  ASSERT_TRUE(file.open(path.c_str(), filemap::mode_read));
  EXPECT_EQ(open_for_writing(path), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  file.close();
  // The same call that failed above now works, which shows that the mapping alone was in the way.
  HANDLE writer = open_for_writing(path);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
}

TEST_F(FilemapTest, AFileOpenForWritingCannotBeMapped) {
  std::string path = make_file("written", "ABC");
  HANDLE writer = open_for_writing(path);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  filemap file;
  EXPECT_FALSE(file.open(path.c_str(), filemap::mode_read));
  // The file exists and could be read, so the fault must tell a sharing clash apart from a missing
  // file.
  EXPECT_EQ(file.last_fault(), filemap::fault::in_use);
  CloseHandle(writer);
  // The same object is used again: a refused open must not stop a later one, once the writer is
  // gone.
  EXPECT_TRUE(file.open(path.c_str(), filemap::mode_read));
}
#endif

} // namespace
