// Runs the built kvt tool in the current folder and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
  int status;
  std::string out; // standard output, line ends as "\n"
  std::string err; // standard error, line ends as "\n"
};

ToolRun run_kvt(const std::vector<std::string> &args);
