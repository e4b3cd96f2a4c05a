// The tests' one builder of patches, byte by byte, for sizes and positions
// no file on disk needs to have; its varints are the format's own encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The format's variable-length integer of v.
std::string varint(std::uint64_t v);

struct Hunk {
  std::uint64_t skip;
  std::string data;            // bytes other than zero
  std::string skip_field = ""; // when not empty, written instead of the skip's encoding
};

// "KVT1", the two sizes (each given as its encoded bytes, so that a size of
// any width can be written), the hunks with their terminators, the checksums
// of A and B, and the patch's own checksum over everything before it.
std::string patch_bytes(const std::string &size_a, const std::string &size_b,
                        const std::vector<Hunk> &hunks, std::uint32_t crc_a = 0,
                        std::uint32_t crc_b = 0);
// The same from the hunks' bytes as they are, terminators included.
std::string patch_of_hunk_bytes(const std::string &size_a, const std::string &size_b,
                                const std::string &hunks, std::uint32_t crc_a, std::uint32_t crc_b);
// The same for sizes that fit in 64 bits.
std::string patch_of_sizes(std::uint64_t size_a, std::uint64_t size_b,
                           const std::vector<Hunk> &hunks, std::uint32_t crc_a = 0,
                           std::uint32_t crc_b = 0);

// The CRC-32 of a sparse file's content: that many zero bytes.
constexpr std::uint32_t crc_of_1_gib_zeros = 0x5B64C2B0;
constexpr std::uint32_t crc_of_5_gib_zeros = 0x193838C3;
// CRC-32 of "ABC", of "ABD" and of "ABCDE".
constexpr std::uint32_t crc_abc = 0xA3830348, crc_abd = 0x3DE796EB, crc_abcde = 0x72D31AD5;

constexpr std::uint64_t gib = std::uint64_t(1) << 30;
