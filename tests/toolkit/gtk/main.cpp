// main.cpp -- the toolkit's native GUI tests run after one Toolkit::init, as the application does.
#include "toolkit/libtavo.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  libtavo::toolkit().init();
  int result = RUN_ALL_TESTS();
  libtavo::toolkit().term();
  return result;
}
