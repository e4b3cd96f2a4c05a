// Patch application: outputs, verdicts, damaged patches and round trips.
#include "tests/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <random>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

const Bytes abc = bytes_of("ABC"), abd = bytes_of("ABD"), abcde = bytes_of("ABCDE");

TEST(Apply, WorkedExampleInBothDirections) {
  Bytes patch = reference_patch(abc, abd);
  Applied forward = applied(patch, abc);
  EXPECT_EQ(forward.result, PatchResult::ok);
  EXPECT_EQ(forward.output, abd);
  Applied backward = applied(patch, abd);
  EXPECT_EQ(backward.result, PatchResult::ok);
  EXPECT_EQ(backward.output, abc);
}

TEST(Apply, ShrinkingSkipsTheTailHunks) {
  Bytes patch = reference_patch(abc, abcde);
  EXPECT_EQ(applied(patch, abc).output, abcde);
  Applied shrunk = applied(patch, abcde);
  EXPECT_EQ(shrunk.result, PatchResult::ok);
  EXPECT_EQ(shrunk.output, abc);
}

TEST(Apply, EmptyOutputIsStillHandedOver) {
  Applied out = applied(reference_patch({}, abc), abc);
  EXPECT_EQ(out.result, PatchResult::ok);
  EXPECT_TRUE(out.has_output);
  EXPECT_TRUE(out.output.empty());
}

Bytes with_byte(Bytes patch, size_t index, uint8 value) {
  patch[index] = value;
  return patch;
}

// A patch of ABC and ABD with its hunk removed but its checksums kept valid:
// applied to ABC it yields ABC, which matches A although the checksums of A
// and B differ.
Bytes hunkless_abc_abd() {
  Bytes patch = bytes_of("KVT1");
  patch.insert(patch.end(), {0x83, 0x83});
  append_le32(patch, reference_crc32(abc));
  append_le32(patch, reference_crc32(abd));
  seal(patch);
  return patch;
}

struct VerdictCase {
  const char *what;
  Bytes patch, input;
  PatchResult result;
};

TEST(Apply, VerdictsFollowTheirRules) {
  Bytes grow = reference_patch(abc, abcde);
  Bytes same_size = reference_patch(abc, abd);
  Bytes identical = reference_patch(abc, abc);
  const VerdictCase cases[] = {
      {"17 bytes", Bytes(same_size.begin(), same_size.begin() + 17), abc,
       PatchResult::patch_invalid},
      {"bad magic", with_byte(identical, 3, '2'), abc, PatchResult::patch_invalid},
      {"input of neither size", grow, bytes_of("ABCD"), PatchResult::input_invalid},
      {"third file of the same size", same_size, bytes_of("XYZ"), PatchResult::input_crc32_invalid},
      {"input of A's size but not A", grow, bytes_of("XBC"), PatchResult::input_crc32_invalid},
      {"identical files' patch on another file", identical, abd, PatchResult::input_crc32_invalid},
      {"data byte altered", with_byte(same_size, 7, 0x05), abc, PatchResult::output_crc32_invalid},
      {"checksum of A altered, applied to B", with_byte(grow, 7 + 4, grow[11] ^ 1), abcde,
       PatchResult::output_crc32_invalid},
      {"output equals input though A and B differ", hunkless_abc_abd(), abc,
       PatchResult::output_crc32_invalid},
      {"patch checksum altered", with_byte(same_size, 20, same_size[20] ^ 0x40), abc,
       PatchResult::patch_crc32_invalid},
      {"minimal patch of identical files", identical, abc, PatchResult::ok},
  };
  for (const VerdictCase &c : cases) {
    SCOPED_TRACE(c.what);
    Applied out = applied(c.patch, c.input);
    EXPECT_EQ(out.result, c.result);
    bool built = c.result != PatchResult::patch_invalid && c.result != PatchResult::input_invalid;
    EXPECT_EQ(out.has_output, built);
    if (!built) {
      EXPECT_TRUE(out.sizes_untouched);
    }
  }
}

TEST(Apply, CrcVerdictsStillHandOverTheCompleteOutput) {
  Bytes patch = reference_patch(abc, abd);
  Applied out = applied(patch, bytes_of("XYC"));
  EXPECT_EQ(out.result, PatchResult::input_crc32_invalid);
  EXPECT_EQ(out.output, bytes_of("XYD"));
}

// Damaged patches: the engine reads nothing outside the patch, hands over no
// buffer when the structure does not fit, and never reports success.
TEST(Apply, EveryTruncationIsRejected) {
  Bytes a = bytes_of("The quick brown fox"), b = bytes_of("The quack brown fix, grown");
  Bytes patch = reference_patch(a, b);
  for (size_t length = 0; length < patch.size(); ++length) {
    SCOPED_TRACE(length);
    Bytes cut(patch.begin(), patch.begin() + length);
    for (const Bytes *input : {&a, &b}) {
      Applied out = applied(cut, *input);
      EXPECT_NE(out.result, PatchResult::ok);
      if (out.result == PatchResult::patch_invalid) {
        EXPECT_TRUE(out.sizes_untouched);
      }
    }
  }
}

// Each cut gives the code that its length calls for. The last 12 bytes of what is left are
// taken as the trailer. Up to 17 bytes the patch is too short. Where the trailer would begin
// right after the sizes or after a whole hunk, the structure holds and the file checksums are
// read from hunk bytes: the input's checksum fails first. Anywhere else the sizes or a hunk
// would run into the trailer: the patch is invalid.
TEST(Apply, EachTruncationGivesTheCodeOfItsLength) {
  Bytes a = bytes_of("The quick brown fox"), b = bytes_of("The quack brown fix, grown");
  Bytes patch = reference_patch(a, b);
  // Magic, the sizes 19 and 26, then three hunks: skip 6 and "i" ^ "a"; skip 9 and "o" ^ "i";
  // skip 0 and the seven bytes that B adds; then the trailer.
  Bytes hunks = {0x86, 0x08, 0x00, 0x89, 0x06, 0x00, 0x80};
  Bytes added = bytes_of(", grown");
  hunks.insert(hunks.end(), added.begin(), added.end());
  hunks.push_back(0x00);
  ASSERT_EQ(patch.size(), 4 + 2 + hunks.size() + 12);
  ASSERT_EQ(Bytes(patch.begin() + 4, patch.begin() + 6), Bytes({0x93, 0x9A}));
  ASSERT_EQ(Bytes(patch.begin() + 6, patch.end() - 12), hunks);
  const size_t whole_structure_ends[] = {6, 9, 12}; // after the sizes, the first and second hunk

  for (size_t length = 0; length < patch.size(); ++length) {
    SCOPED_TRACE(length);
    PatchResult expected = PatchResult::patch_invalid;
    for (size_t end : whole_structure_ends)
      if (length >= 18 && length - 12 == end) expected = PatchResult::input_crc32_invalid;
    Bytes cut(patch.begin(), patch.begin() + length);
    for (const Bytes *input : {&a, &b}) {
      Applied out = applied(cut, *input);
      EXPECT_EQ(out.result, expected);
      if (expected == PatchResult::patch_invalid) {
        EXPECT_TRUE(out.sizes_untouched);
      } else {
        EXPECT_EQ(out.output.size(), (input == &a ? b : a).size());
      }
    }
  }
}

TEST(Apply, StructureThatLeavesTheHunkAreaIsInvalid) {
  auto structure = [](const Bytes &body) {
    Bytes patch = bytes_of("KVT1");
    patch.insert(patch.end(), body.begin(), body.end());
    append_le32(patch, reference_crc32(abc));
    append_le32(patch, reference_crc32(abd));
    seal(patch);
    return patch;
  };
  const struct {
    const char *what;
    Bytes body; // sizes and hunks
  } cases[] = {
      {"hunk without terminator runs into the trailer", {0x83, 0x83, 0x82, 0x07}},
      {"skip runs into the trailer", {0x83, 0x83, 0x00, 0x00, 0x00}},
      {"size runs into the trailer", {0x83, 0x00, 0x00, 0x00}},
      {"sizes run past the end", Bytes(30, 0x00)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Applied out = applied(structure(c.body), abc);
    EXPECT_EQ(out.result, PatchResult::patch_invalid);
    EXPECT_TRUE(out.sizes_untouched);
  }
}

// Positions wrap modulo 2^32: a damaged patch may set earlier bytes again,
// and the output is what the hunks say, judged by the checksums.
TEST(Apply, PositionsWrapAroundTheThirtyTwoBitRange) {
  const struct {
    const char *what;
    Bytes hunks;
    Bytes output;
  } cases[] = {
      {"run crossing 2^32",
       {0x7F, 0x7E, 0x7E, 0x7E, 0x8E, 0x07, 0x08, 0x00, 0x80, 0x01, 0x00},
       bytes_of("IBB")},
      {"skip back before a placed run",
       {0x81, 0x05, 0x00, 0x7D, 0x7E, 0x7E, 0x7E, 0x8E, 0x06, 0x00},
       bytes_of("GGC")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Applied out = applied(patch_from_parts(abc, abd, c.hunks), abc);
    EXPECT_EQ(out.result, PatchResult::output_crc32_invalid);
    EXPECT_EQ(out.output, c.output);
  }
}

// A run that goes back over bytes already set, far behind the walk: the
// output's checksum is that of the final bytes.
TEST(Apply, RunGoingBackOverSetBytesIsCheckedAsFinal) {
  Bytes a(300 * 1024);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8(i * 31 + 3);
  Bytes b = a;
  b[100] ^= 0x07;
  b[200000] ^= 0x09;
  Bytes hunks;
  append_varint(hunks, 100); // position 100 first set wrong
  hunks.insert(hunks.end(), {0x05, 0x00});
  append_varint(hunks, 200000 - 102);
  hunks.insert(hunks.end(), {0x09, 0x00});
  append_varint(hunks, (uint64(1) << 32) - 200002 + 100); // wraps back to 100
  hunks.insert(hunks.end(), {0x07, 0x00});
  Applied out = applied(patch_from_parts(a, b, hunks), a);
  EXPECT_EQ(out.result, PatchResult::ok);
  EXPECT_EQ(out.output, b);
}

// Sizes are whole 64-bit values: 2^32 + 3 is not 3. An input of 3 bytes is
// then the modified file, and its original does not fit in memory.
TEST(Apply, SizesAreReadWhole) {
  Bytes patch = bytes_of("KVT1");
  append_varint(patch, (uint64(1) << 32) + 3);
  append_varint(patch, 3);
  patch.insert(patch.end(), {0x82, 0x07, 0x00});
  append_le32(patch, reference_crc32(abc));
  append_le32(patch, reference_crc32(abd));
  seal(patch);
  Applied out = applied(patch, abc);
  EXPECT_EQ(out.result, PatchResult::output_invalid);
  EXPECT_FALSE(out.has_output);
}

// An output buffer the process cannot have: nothing is written, output_invalid.
TEST(Apply, UnallocatableOutputIsOutputInvalid) {
  Bytes patch = bytes_of("KVT1");
  append_varint(patch, 1);
  append_varint(patch, 0xFFFFFFFFu);
  append_le32(patch, 0);
  append_le32(patch, 0);
  seal(patch);
#if defined(_WIN32)
  if (sizeof(void *) > 4) GTEST_SKIP() << "a 64-bit process can have 4 GiB";
  Applied out = applied(patch, {0x01});
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
  Applied out{};
#else
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = rlim_t(1) << 31;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
  Applied out = applied(patch, {0x01});
  setrlimit(RLIMIT_AS, &saved);
#endif
  EXPECT_EQ(out.result, PatchResult::output_invalid);
  EXPECT_TRUE(out.sizes_untouched);
}

// Pairs of many shapes: every difference position relative to word
// boundaries, runs crossing the end of the shorter file, zero bytes inside
// edits, unrelated files, long equal stretches.
std::vector<std::pair<Bytes, Bytes>> shaped_pairs() {
  std::mt19937 rng(20261222);
  auto random_bytes = [&](size_t n) {
    Bytes out(n);
    for (uint8 &byte : out) byte = uint8(rng());
    return out;
  };
  std::vector<std::pair<Bytes, Bytes>> pairs;
  for (size_t size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 255, 1000, 4099, 70001}) {
    Bytes a = random_bytes(size);
    pairs.push_back({a, a});                  // identical
    pairs.push_back({a, random_bytes(size)}); // unrelated
    for (int edits : {1, 3, 40}) {
      Bytes b = a;
      for (int i = 0; i < edits && size > 0; ++i) {
        size_t at = rng() % size, length = 1 + rng() % 20;
        for (size_t k = at; k < std::min(size, at + length); ++k)
          b[k] = uint8(rng() % 3 ? rng() : 0);
      }
      pairs.push_back({a, b});
      Bytes grown = b, shrunk = b;
      Bytes tail = random_bytes(1 + rng() % 40);
      tail[0] = 0;
      grown.insert(grown.end(), tail.begin(), tail.end());
      shrunk.resize(size / 2);
      pairs.push_back({a, grown});
      pairs.push_back({a, shrunk});
      Bytes zero_tail = a;
      zero_tail.resize(size + 13, 0);
      pairs.push_back({a, zero_tail});
    }
  }
  return pairs;
}

TEST(RoundTrip, CreatedPatchesMatchTheFormatAndApplyBothWays) {
  for (const auto &pair : shaped_pairs()) {
    const Bytes &a = pair.first, &b = pair.second;
    SCOPED_TRACE(testing::Message() << "sizes " << a.size() << " and " << b.size());
    Bytes patch = created_patch(a, b);
    ASSERT_EQ(patch, reference_patch(a, b));
    Applied forward = applied(patch, a);
    ASSERT_EQ(forward.result, PatchResult::ok);
    ASSERT_EQ(forward.output, b);
    {
      Applied backward = applied(patch, b);
      ASSERT_EQ(backward.result, PatchResult::ok);
      ASSERT_EQ(backward.output, a);
    }
  }
}

} // namespace
