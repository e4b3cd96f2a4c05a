// placement_test.cpp -- where a window's frame goes on the screen, by the one computation every
// backend sizes and centres its windows with.
#include "tests/toolkit/portable.h"
#include "toolkit/platform.h"

#include <gtest/gtest.h>

using namespace libtavo;

namespace {

TEST(ScreenPlacement, CentredWithTheRemainderDroppedAndCutToTheScreenAtZero) {
  unsigned width = toolkit().screen_width(), height = toolkit().screen_height();
  ASSERT_GT(width, 100u);
  ASSERT_GT(height, 100u);
  struct Row {
    unsigned outer_width, outer_height;
    ScreenPlace place;
  } rows[] = {
      {width - 100, height - 50, {50, 25, width - 100, height - 50}},
      {width - 101, height - 1, {50, 0, width - 101, height - 1}}, // halves rounded down
      {width, height, {0, 0, width, height}},
      {width + 1, 20, {0, (height - 20) / 2, width, 20}}, // only the longer side is cut
      {30, UINT32_MAX, {(width - 30) / 2, 0, 30, height}},
      {0, 0, {width / 2, height / 2, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.outer_width << " x " << row.outer_height);
    ScreenPlace place = pWindow::place_on_screen(row.outer_width, row.outer_height);
    EXPECT_EQ(place.x, row.place.x);
    EXPECT_EQ(place.y, row.place.y);
    EXPECT_EQ(place.width, row.place.width);
    EXPECT_EQ(place.height, row.place.height);
  }
}

} // namespace
