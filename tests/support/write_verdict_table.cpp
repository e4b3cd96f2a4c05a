// Writes the table of verdicts as files, for the page's tests to hold the page
// to it: for case N, N.kvt, N-a.bin and N-b.bin, and a line of table.txt with
// N, whether applying gives a result (ok) or not (refused), and what the case is.
//   write_verdict_table FOLDER
#include "tests/support/verdict_table.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_verdict_table FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::ofstream table(folder + "table.txt");
  int n = 0;
  for (const VerdictCase &c : verdict_table()) {
    const std::string name = "verdict-" + std::to_string(++n);
    std::ofstream(folder + name + ".kvt", std::ios::binary) << c.patch;
    std::ofstream(folder + name + "-a.bin", std::ios::binary) << c.a;
    std::ofstream(folder + name + "-b.bin", std::ios::binary) << c.b;
    table << name << '\t' << (c.verdict == PatchResult::ok ? "ok" : "refused") << '\t' << c.what
          << '\n';
  }
  table.close();
  return table ? 0 : 1;
}
