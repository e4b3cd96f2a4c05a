// The streaming create and apply against the in-memory ones: the same patch
// bytes, the same output bytes and the same result codes, with chunks small
// enough that runs, hunks and varints cross their edges; and the stretch at
// the end where the files differ, as create keeps it.
#include "engine/crc32_fold.h"
#include "engine/stream_apply.h"
#include "engine_test_util.h"
#include "system/file_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

namespace {

void write_file(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Pairs whose differences start, end and run across chunk edges: scattered
// edits, long runs, zeros in the middle of a difference, unequal lengths.
Bytes random_bytes(std::mt19937 &random, size_t size) {
  Bytes bytes(size);
  for (uint8 &byte : bytes) byte = uint8(random());
  return bytes;
}

Bytes edited(std::mt19937 &random, Bytes bytes, size_t new_size) {
  bytes.resize(new_size, 0);
  for (int edits = int(random() % 12); edits > 0 && !bytes.empty(); --edits) {
    size_t at = random() % bytes.size(), length = 1 + random() % 300;
    for (size_t i = at; i < std::min(bytes.size(), at + length); ++i)
      bytes[i] = random() % 5 == 0 ? bytes[i] : uint8(random());
  }
  return bytes;
}

// The input read ahead elsewhere, as the page's reader workers read it: in
// chunks of the source's own length, each with its register from 0. With
// `fails_at`, that chunk cannot be read.
class InputAhead final : public InputChunkSource {
public:
  InputAhead(const Bytes &input, size_t length, size_t fails_at = SIZE_MAX)
      : input_(input), length_(length), fails_at_(fails_at) {}
  size_t chunk_length() const override { return length_; }
  bool next(uint8 *&data, size_t &size, uint32 &reg) noexcept override {
    size_t at = taken_++ * length_;
    if (taken_ - 1 == fails_at_ || at >= input_.size()) return false;
    size = std::min(length_, input_.size() - at);
    // The apply may change the chunk's bytes: a copy of its own.
    chunk_.assign(input_.begin() + long(at), input_.begin() + long(at + size));
    chunk_.resize(length_);
    data = chunk_.data();
    reg = crc32_fold(0, data, size);
    return true;
  }
  bool next_kept(size_t &size, uint32 &reg) noexcept override {
    uint8 *data;
    kept_ = 0;
    return next(data, size, reg) && (kept_ = size, true);
  }
  // Bytes past the chunk's end are not the chunk's: asking for them fails.
  bool read_kept(size_t offset, uint8 *into, size_t n) noexcept override {
    if (offset + n > kept_) return false;
    std::memcpy(into, chunk_.data() + offset, n);
    return true;
  }

private:
  const Bytes &input_;
  size_t length_, fails_at_, taken_ = 0, kept_ = 0;
  Bytes chunk_;
};

enum class Way { written, cloned, cloned_ahead, ahead };

struct StreamResult {
  PatchResult result;
  Bytes output;
  bool ran = true; // false when the output could not start as a clone
};

// Into an output written in order; into one that starts as a clone of the
// input, where the folder's file system shares extents, its checksum taken
// here or from the registers of the input read ahead in chunks of `chunk`;
// or written in order from the input read ahead.
StreamResult stream_apply(const std::string &patch_path, const std::string &input_path,
                          const std::string &output_path, size_t chunk, Way way = Way::written) {
  InputFile patch, input;
  EXPECT_TRUE(patch.open(patch_path.c_str()));
  EXPECT_TRUE(input.open(input_path.c_str()));
  StreamApply apply;
  apply.chunk_size = chunk;
  // Outputs of patches whose positions go back take several windows.
  apply.window_limit = 5000;
  PatchResult result = apply.begin(patch, input);
  if (result != PatchResult::ok) return {result, {}};
  if (way == Way::cloned || way == Way::cloned_ahead) {
    CloneOutput out;
    if (out.open(output_path.c_str(), input.native_handle(), false) != Sharing::cloned)
      return {result, {}, false};
    const Bytes input_bytes = read_file(input_path);
    InputAhead ahead(input_bytes, chunk);
    if (way == Way::cloned_ahead) use_input_source(&ahead);
    ApplyOutcome outcome = apply.run(out, nullptr);
    use_input_source(nullptr);
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(outcome.trouble.any());
    return {outcome.result, read_file(output_path)};
  }
  OutputFile out;
  EXPECT_TRUE(out.open(output_path.c_str()));
  const Bytes input_bytes = read_file(input_path);
  InputAhead ahead(input_bytes, chunk);
  if (way == Way::ahead) use_input_source(&ahead);
  ApplyOutcome outcome = apply.run(out, nullptr);
  use_input_source(nullptr);
  result = outcome.result;
  EXPECT_TRUE(out.close());
  EXPECT_FALSE(outcome.trouble.any());
  return {result, read_file(output_path)};
}

// True when a size field of the patch holds a value over a mebibyte (a
// damaged size; above 2^32 the two applies also read it differently).
bool declares_a_large_size(const Bytes &patch) {
  size_t at = 4;
  for (int field = 0; field < 2; ++field) {
    uint64 value = 0, shift = 1;
    for (bool ended = false; !ended; shift <<= 7) {
      if (at >= patch.size()) return false;
      uint8 byte = patch[at++];
      value += (byte & 0x7F) * shift;
      ended = byte & 0x80;
      if (!ended) value += shift << 7;
      if (shift > (uint64(1) << 56) && !ended) return true;
    }
    if (value > (1u << 20)) return true;
  }
  return false;
}

const size_t chunk_sizes[] = {1, 7, 64, 4096, size_t(1) << 20};

// The stretch that create's DifferingTail finds, position by position: a
// position is in a hunk when the files differ there or just before it. The
// stretch starts at the first position p that makes p - 2 * (positions in
// hunks before p) largest, and is found when that beats the shorter file's end.
struct Tail {
  bool found;
  uint64 start, in_hunks;
  bool operator==(const Tail &other) const {
    return found == other.found && (!found || (start == other.start && in_hunks == other.in_hunks));
  }
};
Tail tail_of(const Bytes &a, const Bytes &b) {
  int64_t value = 0, best = 0;
  uint64 best_at = 0, covered = 0, covered_at_best = 0;
  bool differed = false;
  for (size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
    if (value > best) {
      best = value;
      best_at = p;
      covered_at_best = covered;
    }
    bool differs = a[p] != b[p], in_hunk = differs || differed;
    differed = differs;
    value += in_hunk ? -1 : 1;
    covered += in_hunk;
  }
  return {best > value, best_at, covered - covered_at_best};
}
Tail tail_of(const PatchEngine &engine, const Bytes &a, const Bytes &b) {
  const DifferingTail &tail = engine.differing_tail;
  return {tail.found(std::min(a.size(), b.size())), tail.start, tail.in_hunks()};
}

// Chunks of `chunk` positions scanned as a host's scanners scan them, each
// handed over as bytes; the chunk `unreadable` (none by default) could not
// be read.
class ScannedAsBytes final : public ChunkSource {
public:
  ScannedAsBytes(const Bytes &a, const Bytes &b, size_t chunk, size_t unreadable = SIZE_MAX)
      : a_(a), b_(b), chunk_(chunk), unreadable_(unreadable), bytes_(scanned_chunk_room(chunk)) {}
  const ChunkScan &next() noexcept override {
    const size_t at = taken_ * chunk_;
    auto length = [&](const Bytes &file) {
      return at < file.size() ? std::min(chunk_, file.size() - at) : 0;
    };
    const size_t a_length = length(a_), b_length = length(b_);
    size_t n = scan_chunk_to_bytes(at, a_length ? &a_[at] : nullptr, a_length,
                                   b_length ? &b_[at] : nullptr, b_length, bytes_.data());
    scan_.read = taken_++ != unreadable_ && scan_from_bytes(bytes_.data(), n, scan_);
    return scan_;
  }

private:
  const Bytes &a_, &b_;
  const size_t chunk_, unreadable_;
  size_t taken_ = 0;
  Bytes bytes_;
  ChunkScan scan_;
};

TEST(Stream, CreateWritesThePatchOfTheInMemoryCreate) {
  TempDir dir;
  std::mt19937 random(1222);
  const size_t sizes[][2] = {{0, 0},       {0, 5000},      {5000, 0},
                             {1, 1},       {4096, 4096},   {4096, 4097},
                             {9999, 7000}, {70000, 70000}, {300000, 310000}};
  std::vector<std::pair<Bytes, Bytes>> pairs;
  for (const auto &size : sizes) {
    Bytes a = random_bytes(random, size[0]);
    pairs.push_back({a, edited(random, a, size[1])});
  }
  // Every other byte differs: a hunk of one byte, its terminator and a skip
  // of 0 for every two positions, the most patch bytes a chunk can give.
  Bytes every_other(70000);
  for (size_t i = 0; i < every_other.size(); i += 2) every_other[i] = 1;
  pairs.push_back({Bytes(70000), every_other});
  // Bytes inserted, and removed: most positions after them differ.
  Bytes plain = random_bytes(random, 9000), inserted = plain;
  inserted.insert(inserted.begin() + 4000, 16, 0xA5);
  pairs.push_back({plain, inserted});
  pairs.push_back({inserted, plain});
  for (const auto &[a, b] : pairs) {
    write_file(dir.file("a"), a);
    write_file(dir.file("b"), b);
    PatchEngine memory;
    ASSERT_EQ(memory.create(dir.file("m.kvt").c_str(), a.data(), uint32(a.size()), b.data(),
                            uint32(b.size())),
              PatchResult::ok);
    Bytes expected = read_file(dir.file("m.kvt"));
    EXPECT_EQ(memory.patch_size, expected.size());
    const Tail tail = tail_of(a, b);
    EXPECT_TRUE(tail_of(memory, a, b) == tail) << a.size() << " and " << b.size() << " bytes";
    for (size_t chunk : chunk_sizes) {
      // The chunks scanned on this thread, and on three threads; each
      // chunk's hunks are joined to those of the chunks before it. Who scans
      // a chunk changes nothing of its join, so the threads take chunks of
      // 64 bytes and more only: a hand-over per byte or two takes minutes
      // under Wine.
      for (unsigned threads : {0u, 3u}) {
        if (threads && chunk < 64) continue;
        SCOPED_TRACE(std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                     " bytes, chunk " + std::to_string(chunk) + ", " + std::to_string(threads) +
                     " threads");
        InputFile a_file, b_file;
        ASSERT_TRUE(a_file.open(dir.file("a").c_str()) && b_file.open(dir.file("b").c_str()));
        PatchEngine streaming;
        streaming.stream_chunk_size = chunk;
        streaming.stream_threads = threads;
        Outcome created = streaming.create(dir.file("s.kvt").c_str(), a_file, b_file, nullptr);
        ASSERT_EQ(created.result, PatchResult::ok);
        EXPECT_FALSE(created.trouble.any());
        EXPECT_TRUE(read_file(dir.file("s.kvt")) == expected);
        EXPECT_EQ(streaming.patch_size, expected.size());
        EXPECT_TRUE(tail_of(streaming, a, b) == tail);
      }
      // Scanned elsewhere, the chunks come as bytes.
      SCOPED_TRACE(std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                   " bytes, chunk " + std::to_string(chunk) + ", scanned as bytes");
      InputFile a_file, b_file;
      ASSERT_TRUE(a_file.open(dir.file("a").c_str()) && b_file.open(dir.file("b").c_str()));
      ScannedAsBytes scanned(a, b, chunk);
      use_chunk_source(&scanned);
      PatchEngine streaming;
      Outcome created = streaming.create(dir.file("s.kvt").c_str(), a_file, b_file, nullptr);
      use_chunk_source(nullptr);
      ASSERT_EQ(created.result, PatchResult::ok);
      EXPECT_TRUE(read_file(dir.file("s.kvt")) == expected);
      EXPECT_TRUE(tail_of(streaming, a, b) == tail);
    }
  }
}

// A chunk that its scanners could not read stops the create: the input is
// named, and no patch is left.
TEST(Stream, CreateStopsAtAChunkNotRead) {
  TempDir dir;
  std::mt19937 random(3);
  const Bytes a = random_bytes(random, 10000), b = edited(random, a, 12000);
  write_file(dir.file("a"), a);
  write_file(dir.file("b"), b);
  InputFile a_file, b_file;
  ASSERT_TRUE(a_file.open(dir.file("a").c_str()) && b_file.open(dir.file("b").c_str()));
  ScannedAsBytes scanned(a, b, 4096, 1);
  use_chunk_source(&scanned);
  PatchEngine engine;
  Outcome created = engine.create(dir.file("s.kvt").c_str(), a_file, b_file, nullptr);
  use_chunk_source(nullptr);
  EXPECT_EQ(created.result, PatchResult::patch_unwritable);
  EXPECT_EQ(created.trouble.kind, FileTrouble::Kind::input_unreadable);
  EXPECT_FALSE(std::ifstream(dir.file("s.kvt")).good());
}

// Patches made by create, then damaged at random: a byte changed, cut short,
// bytes inserted; applied to their own files, to other files and to files of
// the other length. Where the in-memory apply builds an output, so does the
// stream, byte for byte, with the same code.
TEST(Stream, ApplyMatchesTheInMemoryApply) {
  TempDir dir;
  std::mt19937 random(2212);
  int compared = 0, wrapped = 0;
  for (int round = 0; round < 300; ++round) {
    size_t a_size = random() % 3 == 0 ? random() % 40 : random() % 20000;
    size_t b_size = random() % 4 == 0 ? a_size : random() % 20000;
    Bytes a = random_bytes(random, a_size), b = edited(random, a, b_size);
    PatchEngine maker;
    ASSERT_EQ(maker.create(dir.file("p.kvt").c_str(), a.data(), uint32(a.size()), b.data(),
                           uint32(b.size())),
              PatchResult::ok);
    Bytes patch = read_file(dir.file("p.kvt"));
    switch (random() % 5) {
    case 0: break;
    case 1: patch[random() % patch.size()] ^= uint8(1 + random() % 255); break;
    case 2: patch.resize(random() % patch.size()); break;
    case 3: patch.insert(patch.begin() + long(random() % patch.size()), uint8(random())); break;
    case 4: { // a skip that wraps the positions around to the start
      Bytes hunks;
      append_varint(hunks, 1);
      hunks.insert(hunks.end(), {'X', 0});
      append_varint(hunks, (uint64(1) << 32) - 3);
      hunks.insert(hunks.end(), {'Y', 'Z', 0});
      patch = patch_from_parts(a, b, hunks);
      ++wrapped;
      break;
    }
    }
    if (declares_a_large_size(patch)) continue;
    Bytes input =
        random() % 4 == 0 ? edited(random, random() % 2 ? a : b, a_size) : (random() % 2 ? a : b);
    write_file(dir.file("q.kvt"), patch);
    write_file(dir.file("in"), input);
    PatchEngine memory;
    uint8 *out = nullptr;
    uint32 out_size = 0;
    PatchResult expected = memory.apply(patch.data(), uint32(patch.size()), input.data(),
                                        uint32(input.size()), &out, &out_size);
    Bytes expected_output(out, out + (out ? out_size : 0));
    delete[] out;
    size_t chunk = chunk_sizes[random() % 5];
    bool built = expected == PatchResult::ok || expected == PatchResult::input_crc32_invalid ||
                 expected == PatchResult::output_crc32_invalid ||
                 expected == PatchResult::patch_crc32_invalid;
    // Written in order; where the file system shares extents into a clone of
    // the input, whose checksum is derived, with the input's checksum taken
    // here or joined from chunks read ahead; and from the input read ahead,
    // where the output's checksum is derived as well.
    bool clones = true; // false once the folder's file system shared nothing
    for (Way way : {Way::written, Way::cloned, Way::cloned_ahead, Way::ahead}) {
      if (way == Way::cloned_ahead && !clones) continue;
      SCOPED_TRACE("round " + std::to_string(round) + ", chunk " + std::to_string(chunk) +
                   (way == Way::cloned         ? ", cloned"
                    : way == Way::cloned_ahead ? ", cloned, read ahead"
                    : way == Way::ahead        ? ", read ahead"
                                               : ""));
      StreamResult streamed =
          stream_apply(dir.file("q.kvt"), dir.file("in"), dir.file("out"), chunk, way);
      clones = clones && streamed.ran;
      if (!streamed.ran) continue;
      compared += way == Way::written;
      ASSERT_EQ(streamed.result, expected);
      if (built) {
        ASSERT_TRUE(streamed.output == expected_output);
      }
    }
  }
  EXPECT_GT(wrapped, 0);
  EXPECT_GT(compared, 200);
}

// A chunk of the input read ahead that cannot be read stops the apply as a
// file that changed under it does, with nothing but the chunks before it.
TEST(Stream, ApplyStopsAtAChunkReadAheadNotRead) {
  TempDir dir;
  std::mt19937 random(77);
  Bytes a = random_bytes(random, 5000), b = edited(random, a, 5000);
  write_file(dir.file("p.kvt"), created_patch(a, b));
  write_file(dir.file("a"), a);
  InputFile patch, input;
  ASSERT_TRUE(patch.open(dir.file("p.kvt").c_str()));
  ASSERT_TRUE(input.open(dir.file("a").c_str()));
  StreamApply apply;
  ASSERT_EQ(apply.begin(patch, input), PatchResult::ok);
  InputAhead ahead(a, 1024, 2);
  use_input_source(&ahead);
  size_t written = 0;
  ApplyOutcome outcome = apply.run(
      [&](const uint8 *, size_t n) {
        written += n;
        return true;
      },
      nullptr);
  use_input_source(nullptr);
  EXPECT_EQ(outcome.result, PatchResult::patch_unreadable);
  EXPECT_EQ(outcome.trouble.kind, FileTrouble::Kind::input_unreadable);
  EXPECT_LE(written, 2048u);
}

} // namespace
