// Patch creation: the exact bytes written, and what happens when writing fails.
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

struct CreateCase {
  const char *what;
  Bytes a, b;
  Bytes hunks; // the bytes between the size fields and the trailer
};

const CreateCase create_cases[] = {
    {"one changed byte", bytes_of("ABC"), bytes_of("ABD"), {0x82, 0x07, 0x00}},
    {"grown tail ends at N", bytes_of("ABC"), bytes_of("ABCDE"), {0x83, 0x44, 0x45, 0x00}},
    {"shrunk non-zero tail", bytes_of("ABCD"), bytes_of("A"), {0x81, 0x42, 0x43, 0x44, 0x00}},
    {"shrunk zero tail", {0x41, 0x00, 0x00}, {0x41}, {}},
    {"only trailing zeros differ", {0x00, 0x00}, {0x00}, {}},
    {"one agreeing byte between two runs",
     {0x00, 0x00, 0x00},
     {0x01, 0x00, 0x01},
     {0x80, 0x01, 0x00, 0x80, 0x01, 0x00}},
    {"identical", bytes_of("hello"), bytes_of("hello"), {}},
    {"both empty", {}, {}, {}},
    {"from empty", {}, {0x05, 0x00, 0x06}, {0x80, 0x05, 0x00, 0x80, 0x06, 0x00}},
    {"zero in the grown tail ends the hunk",
     {0x01},
     {0x01, 0x07, 0x00, 0x00, 0x08},
     {0x81, 0x07, 0x00, 0x81, 0x08, 0x00}},
    {"run reaching the end of both", bytes_of("ABC"), bytes_of("AXY"), {0x81, 0x1A, 0x1A, 0x00}},
};

TEST(Create, WorkedExampleIsTheTwentyOneBytes) {
  const Bytes expected = {0x4B, 0x56, 0x54, 0x31, 0x83, 0x83, 0x82, 0x07, 0x00, 0x48, 0x03,
                          0x83, 0xA3, 0xEB, 0x96, 0xE7, 0x3D, 0x1A, 0x0D, 0xFB, 0x9A};
  EXPECT_EQ(created_patch(bytes_of("ABC"), bytes_of("ABD")), expected);
}

TEST(Create, TwoEmptyFilesGiveTheMinimalPatch) {
  Bytes expected = {0x4B, 0x56, 0x54, 0x31, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
  seal(expected);
  EXPECT_EQ(created_patch({}, {}), expected);
  EXPECT_EQ(expected.size(), 18u);
}

TEST(Create, HunksFollowTheDifferences) {
  for (const CreateCase &c : create_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(created_patch(c.a, c.b), patch_from_parts(c.a, c.b, c.hunks));
  }
}

TEST(Create, LongSkipsAreMultiByteVarints) {
  const struct {
    size_t position;
    Bytes skip;
  } cases[] = {
      {127, {0xFF}}, {128, {0x00, 0x80}}, {256, {0x00, 0x81}}, {16512, {0x00, 0x00, 0x80}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.position);
    Bytes a(c.position + 10, 0x33), b = a;
    b[c.position] ^= 0x01;
    Bytes hunks = c.skip;
    hunks.insert(hunks.end(), {0x01, 0x00});
    EXPECT_EQ(created_patch(a, b), patch_from_parts(a, b, hunks));
  }
}

// The scan looks at whole words: runs starting and ending at every offset of
// a word, and crossing from the common part into the longer file's tail.
TEST(Create, RunsAtEveryWordOffset) {
  Bytes a(41);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8(i * 7 + 1);
  for (size_t start = 0; start < a.size(); ++start) {
    for (size_t length : {1, 2, 8, 9, 33}) {
      Bytes b = a;
      for (size_t i = start; i < std::min(a.size(), start + length); ++i) b[i] ^= 0x5A;
      Bytes grown = b;
      grown.insert(grown.end(), {0x11, 0x00, 0x22, 0x33});
      for (const Bytes *other : {&b, &grown}) {
        SCOPED_TRACE(testing::Message() << "start " << start << " length " << length);
        ASSERT_EQ(created_patch(a, *other), reference_patch(a, *other));
        ASSERT_EQ(created_patch(*other, a), reference_patch(*other, a));
      }
    }
  }
}

// Runs are written a lane of up to 16 bytes at a time: a terminator at every
// position of a lane, runs that end where the next hunk starts at once (skip
// 0) or after equal bytes, in the common part and in the longer file's tail.
TEST(Create, TerminatorsAtEveryLanePosition) {
  const size_t size = 72;
  Bytes a(size);
  for (size_t i = 0; i < size; ++i) a[i] = uint8(i * 29 + 3);
  for (size_t zero = 0; zero < 40; ++zero) {
    for (size_t gap : {1, 2, 3, 16, 17}) {
      // d is non-zero but at zero and zero + gap.
      Bytes d(size);
      for (size_t i = 0; i < size; ++i) d[i] = uint8(i * 37 + 11) | 1;
      d[zero] = d[zero + gap] = 0;
      Bytes b = a;
      for (size_t i = 0; i < size; ++i) b[i] ^= d[i];
      SCOPED_TRACE(testing::Message() << "zero " << zero << " gap " << gap);
      ASSERT_EQ(created_patch(a, b), reference_patch(a, b));
      ASSERT_EQ(created_patch(b, a), reference_patch(b, a));
      // The longer file against the zeros that extend the shorter one.
      for (size_t shorter : {0, 5}) {
        Bytes head(d.begin(), d.begin() + shorter);
        for (uint8 &x : head) x ^= 0x42;
        ASSERT_EQ(created_patch(head, d), reference_patch(head, d));
      }
    }
  }
}

// Long unrelated files: terminators at random places, across the patch's
// write blocks and the scan's slabs, most hunks directly after the previous;
// the largest patch goes several times round the blocks written on their own
// thread.
TEST(Create, UnrelatedFilesMatchTheByteWisePatch) {
  std::mt19937 random(7);
  for (size_t size : {size_t(5 * 65536 + 37), size_t(300000), size_t(5 << 20) + 3}) {
    Bytes a(size), b(size);
    for (uint8 &x : a) x = uint8(random());
    for (uint8 &x : b) x = uint8(random());
    SCOPED_TRACE(size);
    Bytes patch = created_patch(a, b);
    ASSERT_EQ(patch, reference_patch(a, b));
    ASSERT_GT(patch.size(), size);
    Bytes shorter(b.begin(), b.begin() + size / 2 + 3);
    ASSERT_EQ(created_patch(a, shorter), reference_patch(a, shorter));
  }
}

// The patch of a and b is the format's, and applies both ways.
void expect_exact_round_trip(const Bytes &a, const Bytes &b) {
  Bytes patch = created_patch(a, b);
  ASSERT_EQ(patch, reference_patch(a, b));
  Applied forward = applied(patch, a), backward = applied(patch, b);
  ASSERT_EQ(forward.result, PatchResult::ok);
  ASSERT_EQ(forward.output, b);
  ASSERT_EQ(backward.result, PatchResult::ok);
  ASSERT_EQ(backward.output, a);
}

// Create and apply go through large files in stretches (of a power of two of
// at least 64 KiB): runs and equal stretches that start, end or cross at
// every multiple of 64 KiB, in the common part and where the longer file goes on.
TEST(Create, RunsAcrossLongStretches) {
  const size_t stretch = 64 * 1024, size = 9 * stretch + 100;
  Bytes a(size);
  for (size_t i = 0; i < size; ++i) a[i] = uint8(i % 251 + 1);
  const struct {
    const char *what;
    long offset; // where the run starts, from each multiple
    size_t length;
  } runs[] = {{"crossing", -1, 2},
              {"ending just before", -3, 3},
              {"ending at", -2, 2},
              {"starting at", 0, 1},
              {"starting after", 1, 2}};
  for (const auto &r : runs) {
    SCOPED_TRACE(r.what);
    Bytes b = a;
    for (size_t k = stretch; k < size; k += stretch) {
      for (size_t i = 0; i < r.length; ++i) b[k + r.offset + i] ^= 0xA5;
    }
    expect_exact_round_trip(a, b);
    // The shorter file ends at a multiple, inside a run or just after one.
    for (size_t cut : {4 * stretch, 4 * stretch + 1, 4 * stretch - 1}) {
      SCOPED_TRACE(cut);
      expect_exact_round_trip(Bytes(a.begin(), a.begin() + cut), b);
    }
  }
  Bytes unrelated(size);
  for (size_t i = 0; i < size; ++i) unrelated[i] = uint8(i * 13 + 7);
  expect_exact_round_trip(a, unrelated);
}

TEST(Create, ReplacesAnExistingFile) {
  TempDir dir;
  std::string path = dir.file("p.kvt");
  std::ofstream(path, std::ios::binary) << std::string(1000, 'x');
  PatchEngine engine;
  Bytes a = bytes_of("ABC"), b = bytes_of("ABD");
  ASSERT_EQ(engine.create(path.c_str(), a.data(), 3, b.data(), 3), PatchResult::ok);
  EXPECT_EQ(read_file(path), reference_patch(a, b));
}

TEST(Create, MissingFolderIsUnwritableAndWritesNothing) {
  TempDir dir;
  std::string path = dir.file("no-such-folder/p.kvt");
  PatchEngine engine;
  Bytes a = bytes_of("ABC");
  EXPECT_EQ(engine.create(path.c_str(), a.data(), 3, a.data(), 3), PatchResult::patch_unwritable);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "no-such-folder"));
}

#ifndef _WIN32
// A full device, reached through a link in our folder: every write fails, and
// the cleanup removes neither the link nor what it names.
TEST(Create, WriteErrorOnAFullDeviceIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  std::string link = dir.file("full.kvt");
  std::error_code ec;
  std::filesystem::create_symlink("/dev/full", link, ec);
  if (ec) GTEST_SKIP() << "cannot make a link";
  // A patch of one block, and one whose blocks are written on a thread.
  for (size_t size : {100000, 3 << 20}) {
    Bytes a(size, 1), b(size, 2);
    PatchEngine engine;
    EXPECT_EQ(engine.create(link.c_str(), a.data(), a.size(), b.data(), b.size()),
              PatchResult::patch_unwritable)
        << size;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A regular file that stops growing part-way (the process's file size limit,
// as a full disk would): the incomplete patch is removed.
TEST(Create, IncompletePatchFileIsRemoved) {
  TempDir dir;
  std::string path = dir.file("p.kvt");
  Bytes a(1 << 20, 1), b(1 << 20, 2);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  PatchEngine engine;
  PatchResult result = engine.create(path.c_str(), a.data(), a.size(), b.data(), b.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, PatchResult::patch_unwritable);
  EXPECT_FALSE(std::filesystem::exists(path));
}
#endif

} // namespace
