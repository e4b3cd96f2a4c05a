// An output that starts as a clone of its input: on a file system that shares
// extents the output shares them (filefrag shows them "shared") and writing it
// leaves the input alone; where nothing can be shared, or a copy stops on a
// full disk, the caller is told so and finds an empty output to write.
// Runs in $KVT_FS_DIR (a loop image that tests/support/loop-fs.sh made, with
// KVT_FS_SHARES saying whether it shares extents), or on the ordinary disk.
#include "system/shared_extents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8>;
const uint64 mib = uint64(1) << 20;

std::string env(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// The folder to work in: the image's, or one of the test's own on the
// ordinary disk, removed at the end.
std::string made_folder;

std::string work_folder() {
  std::string given = env("KVT_FS_DIR");
  return (given.empty() ? made_folder : given) + "/";
}

class OrdinaryDisk : public testing::Environment {
  void SetUp() override {
    if (!env("KVT_FS_DIR").empty()) return;
#ifdef _WIN32
    made_folder =
        testing::TempDir() + "kvt-shared-extents-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(made_folder.c_str(), nullptr);
#else
    std::string pattern = testing::TempDir() + "kvt-shared-extents-XXXXXX";
    if (mkdtemp(&pattern[0])) made_folder = pattern;
#endif
    ASSERT_FALSE(made_folder.empty());
  }
  void TearDown() override {
#ifdef _WIN32
    if (!made_folder.empty()) RemoveDirectoryA(made_folder.c_str());
#else
    if (!made_folder.empty()) rmdir(made_folder.c_str());
#endif
  }
};

const testing::Environment *const ordinary_disk =
    testing::AddGlobalTestEnvironment(new OrdinaryDisk);

bool on_image() {
  return !env("KVT_FS_DIR").empty();
}
// What a whole clone gives here: on an image the type tells; on the ordinary
// disk anything is right as long as it holds.
bool image_shares() {
  return env("KVT_FS_SHARES") == "1";
}

Bytes random_bytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (uint8 &byte : bytes) byte = uint8(rng());
  return bytes;
}

void write_file(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file opened as InputFile and OutputFile open theirs, closed at the end of the scope.
struct Native {
  NativeFile handle = -1;
  explicit Native(const std::string &path, bool write = false) {
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) handle = reinterpret_cast<NativeFile>(file);
#else
    handle = ::open(path.c_str(), write ? O_RDWR | O_CREAT : O_RDONLY, 0644);
#endif
  }
  ~Native() {
#ifdef _WIN32
    if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    if (handle != -1) ::close(int(handle));
#endif
  }
};

// Whether filefrag lists an extent of the file as shared; false where it cannot tell.
bool extents_shared(const std::string &path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  std::string command = "filefrag -v '" + path + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char line[512];
  while (fgets(line, sizeof line, pipe)) text += line;
  pclose(pipe);
  return text.find("shared") != std::string::npos;
#endif
}

// The result a clone of a whole file must give where the test runs.
void expect_sharing_of_place(Sharing sharing, const std::string &out) {
  if (on_image()) {
    EXPECT_EQ(sharing, image_shares() ? Sharing::cloned : Sharing::copied);
  }
  if (sharing == Sharing::cloned) {
#ifndef _WIN32
    EXPECT_TRUE(extents_shared(out)) << "cloned, yet filefrag shows no shared extent";
#endif
  } else if (on_image()) {
    EXPECT_FALSE(extents_shared(out));
  }
}

class SharedExtents : public testing::Test {
protected:
  void TearDown() override {
    for (const char *name : {"in", "out", "filler"}) std::remove((work_folder() + name).c_str());
  }
  std::string in = work_folder() + "in", out = work_folder() + "out";
};

TEST_F(SharedExtents, WholeFileAndRange) {
  // Not a whole number of blocks: the last block's end is the input's end.
  Bytes input = random_bytes(3 * mib + 123, 1);
  write_file(in, input);
  {
    Native from(in), to(out, true);
    Sharing sharing = share_extents(to.handle, from.handle, 0, input.size());
    expect_sharing_of_place(sharing, out);
    if (sharing != Sharing::none) {
      EXPECT_EQ(read_file(out), input);
    }
  }
  std::remove(out.c_str());
  // A range from the middle, on blocks' boundaries: the output grows to its end.
  Native from(in), to(out, true);
  Sharing sharing = share_extents(to.handle, from.handle, mib, mib);
  expect_sharing_of_place(sharing, out);
  if (sharing != Sharing::none) {
    Bytes got = read_file(out);
    ASSERT_EQ(got.size(), 2 * mib);
    EXPECT_EQ(Bytes(got.begin() + mib, got.end()),
              Bytes(input.begin() + mib, input.begin() + 2 * mib));
  }
}

// What an apply does: the output starts as the input, gets the changed
// blocks, and is cut or lengthened; the input stays as it was.
TEST_F(SharedExtents, CloneWrittenWhereItDiffers) {
  Bytes input = random_bytes(4 * mib + 5, 2);
  write_file(in, input);
  struct Case {
    const char *name;
    uint64 output_size;
  } cases[] = {{"longer", 5 * mib + 17}, {"shorter", mib + 1}, {"same size", input.size()}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Native from(in);
    CloneOutput output;
    Sharing sharing = output.open(out.c_str(), from.handle);
    expect_sharing_of_place(sharing, out);
    if (sharing == Sharing::none) {
      EXPECT_EQ(read_file(out).size(), 0u) << "an output that is no clone is left empty";
      continue;
    }
    Bytes expected = input;
    expected.resize(c.output_size, 0);
    Bytes change = random_bytes(10000, 3);
    for (uint64 at : {uint64(0), c.output_size / 2 + 5, c.output_size - 100}) {
      ASSERT_TRUE(output.write_at(at, change.data(), 100));
      std::copy(change.begin(), change.begin() + 100, expected.begin() + at);
    }
    ASSERT_TRUE(output.set_size(c.output_size));
    ASSERT_TRUE(output.close());
    EXPECT_EQ(read_file(out), expected);
    EXPECT_EQ(read_file(in), input) << "writing the clone changed its input";
    if (sharing == Sharing::cloned) {
      EXPECT_TRUE(extents_shared(out)) << "the unchanged blocks are no longer shared";
    }
  }
}

// Nothing is shared with what is no regular file, with a file elsewhere or
// with itself: the output stays as it was, or is left empty by a clone.
TEST_F(SharedExtents, RefusesWhatCannotShare) {
  write_file(in, random_bytes(mib, 4));
  struct Case {
    const char *name;
    std::string input;
  };
  std::vector<Case> cases = {{"the same file", out}};
#ifndef _WIN32
  cases.push_back({"a device", "/dev/zero"});
#endif
  // One name per image: the tests of the images run side by side.
  const char *type = std::getenv("KVT_FS_TYPE");
  std::string elsewhere =
      testing::TempDir() + "kvt-shared-extents-elsewhere-" + (type ? type : "disk");
  if (on_image()) {
    write_file(elsewhere, random_bytes(mib, 5));
    cases.push_back({"a file of another file system", elsewhere});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_file(out, Bytes(10, 7));
    Native from(c.input);
    ASSERT_NE(from.handle, -1);
    {
      Native to(out, true);
      EXPECT_EQ(share_extents(to.handle, from.handle, 0, mib), Sharing::none);
    }
    EXPECT_EQ(read_file(out), Bytes(10, 7));
    CloneOutput output;
    EXPECT_EQ(output.open(out.c_str(), from.handle), Sharing::none);
    EXPECT_EQ(output.last_fault(), write_fault::none);
    EXPECT_EQ(read_file(out).size(), 0u);
  }
  std::remove(elsewhere.c_str());
  // An output that cannot be opened says why.
  Native from(in);
  CloneOutput output;
  EXPECT_EQ(output.open((work_folder() + "no folder/out").c_str(), from.handle), Sharing::none);
  EXPECT_EQ(output.last_fault(), write_fault::no_folder);
}

#ifndef _WIN32
// On an image left with less room than the input takes: a clone needs none
// and holds until its changed blocks need room of their own, which is then a
// full disk; a copy stops halfway, and the output is emptied for the caller
// to write as always.
TEST_F(SharedExtents, FullDisk) {
  if (!on_image()) GTEST_SKIP() << "fills its disk: only on an image of its own";
  Bytes input = random_bytes(16 * mib, 6);
  write_file(in, input);
  sync();
  struct statvfs info;
  ASSERT_EQ(statvfs(work_folder().c_str(), &info), 0);
  uint64 room = uint64(info.f_bavail) * info.f_frsize, leave = 4 * mib;
  ASSERT_GT(room, leave);
  {
    Native filler(work_folder() + "filler", true);
    ASSERT_EQ(posix_fallocate(int(filler.handle), 0, off_t(room - leave)), 0);
  }
  Native from(in);
  CloneOutput output;
  Sharing sharing = output.open(out.c_str(), from.handle);
  if (!image_shares()) {
    EXPECT_EQ(sharing, Sharing::none);
    EXPECT_EQ(read_file(out).size(), 0u);
    return;
  }
  ASSERT_EQ(sharing, Sharing::cloned);
  Bytes change = random_bytes(input.size(), 7);
  EXPECT_FALSE(output.write_at(0, change.data(), change.size()) && output.close());
  EXPECT_TRUE(output.failed());
  EXPECT_EQ(output.last_fault(), write_fault::disk_full);
}
#endif

} // namespace
