#include "engine/patch_engine.h"

namespace {
struct Table {
  uint32 entry[256];
  Table() {
    for (uint32 i = 0; i < 256; ++i) {
      uint32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
const Table table;
} // namespace

uint32 crc32_update(uint32 crc, uint8 byte) {
  return (crc >> 8) ^ table.entry[(crc ^ byte) & 0xFF];
}

uint32 crc32(const uint8 *data, uint32 size) {
  uint32 crc = 0xFFFFFFFFu;
  for (uint32 i = 0; i < size; ++i) crc = crc32_update(crc, data[i]);
  return ~crc;
}
