// The table of verdicts that every reader of the format must give.
#include "tests/support/verdict_table.h"

#include "tests/support/patch_bytes.h"

// Builds patches between three-byte files and pairs each with the result expected from applying
// it. A hunk's data is the XOR of the two files, placed at a running position that the skip, each
// data byte and the terminator move forward. Well-formed rows end in ok or in a checksum mismatch
// of the output; the others break the structure itself.
std::vector<VerdictCase> verdict_table() {
  // Positions wrap at 2^32, so a skip of four_gib - n steps back by n.
  const uint64_t four_gib = uint64_t(1) << 32;
  // 2^64 in ten bytes, which 64-bit arithmetic reads as 0.
  const std::string skip_of_2_64("\x00\x7F\x7E\x7E\x7E\x7E\x7E\x7E\x7E\x80", 10);
  auto crc = [](const std::string &bytes) {
    return crc32(reinterpret_cast<const uint8 *>(bytes.data()), uint32(bytes.size()));
  };
  // Takes sizes and checksums from the real contents, so the hunks alone decide the verdict.
  auto patch_for = [&](const std::string &a, const std::string &b, const std::vector<Hunk> &hunks) {
    return patch_of_sizes(a.size(), b.size(), hunks, crc(a), crc(b));
  };
  // In the first row 0x03 lands on position 1 and the terminator moves on to 3; 3 + 2^32 - 1 wraps
  // to 2, where 'C' ^ 0x07 gives 'D'. The last three rows pass no hunks and put loose bytes in
  // size_b instead, so no terminator is added.
  return {
      {"a skip that wraps back to position 2", "ABC", "AAD",
       patch_for("ABC", "AAD", {{1, "\x03"}, {four_gib - 1, "\x07"}}), true, PatchResult::ok},
      {"a run from 2^32 - 1 on to position 0", "ABC", "BBC",
       patch_for("ABC", "BBC", {{four_gib - 1, "\x01\x03"}}), true, PatchResult::ok},
      {"data placed again replaces what was placed", "ABC", "ABD",
       patch_for("ABC", "ABD", {{2, "\x05"}, {four_gib - 2, "\x07"}}), true, PatchResult::ok},
      {"a hunk without data", "ABC", "ABD", patch_for("ABC", "ABD", {{0, ""}, {1, "\x07"}}), true,
       PatchResult::ok},
      {"a hunk past the end of both files", "ABC", "ABD",
       patch_for("ABC", "ABD", {{2, "\x07"}, {9, "\x07"}}), true, PatchResult::ok},
      {"one file, a hunk past its end", "ABC", "ABC", patch_for("ABC", "ABC", {{5, "\x07"}}), true,
       PatchResult::ok},
      {"a skip field of 2^64", "ABC", "@BC", patch_for("ABC", "@BC", {{0, "\x01", skip_of_2_64}}),
       true, PatchResult::ok},
      {"a hunk that gives neither file", "ABC", "ABD", patch_for("ABC", "ABD", {{2, "\x05"}}), true,
       PatchResult::output_crc32_invalid},
      {"one file, a hunk that changes it", "ABC", "ABC", patch_for("ABC", "ABC", {{2, "\x07"}}),
       true, PatchResult::output_crc32_invalid},
      {"a hunk that runs into the checksums", "ABC", "ABD",
       patch_bytes(varint(3), varint(3) + "\x82\x07", {}, crc_abc, crc_abd), false,
       PatchResult::patch_invalid},
      {"an unended skip", "ABC", "ABD",
       patch_bytes(varint(3), varint(3) + "\x02", {}, crc_abc, crc_abd), false,
       PatchResult::patch_invalid},
      {"unended sizes", "ABC", "ABD", patch_bytes(varint(3), "\x03\x03", {}, crc_abc, crc_abd),
       false, PatchResult::patch_invalid},
  };
}
