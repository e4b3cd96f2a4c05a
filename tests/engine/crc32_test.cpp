#include "engine/patch_engine.h"

#include <gtest/gtest.h>

TEST(Crc32, CheckValue) {
  const uint8 text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc32(text, 9), 0xCBF43926u);
  EXPECT_EQ(crc32(text, 0), 0u);
}
