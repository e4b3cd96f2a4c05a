// main.cpp -- the toolkit's native GUI tests run after one Toolkit::init, as the application does.
#include "toolkit/libtavo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The arguments after the program's name as main received them, before the test framework
// takes its own.
std::vector<std::string> main_arguments;

int main(int argc, char **argv) {
  main_arguments.assign(argv + 1, argv + argc);
  testing::InitGoogleTest(&argc, argv);
  libtavo::toolkit().init();
  int result = RUN_ALL_TESTS();
  libtavo::toolkit().term();
  return result;
}
