// main.cpp -- the toolkit's GUI tests run after one Toolkit::init, as the application does.
#include "tests/toolkit/rig.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A crash ends the process at once with a message, instead of waiting in a debugger that
// Wine would start for it until the test's time runs out.
LONG WINAPI report_crash(EXCEPTION_POINTERS *exception) {
  fprintf(stderr, "crash: exception 0x%08lx at %p\n",
          static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
          exception->ExceptionRecord->ExceptionAddress);
  fflush(stderr);
  ExitProcess(3);
}

} // namespace

int main(int argc, char **argv) {
  SetUnhandledExceptionFilter(report_crash);
  testing::InitGoogleTest(&argc, argv);
  libtavo::toolkit().init();
  int result = RUN_ALL_TESTS();
  libtavo::toolkit().term();
  return result;
}
