// One table of patches and the verdict that applying each gives, from
// either of its files: every reader of the format is held to it (the engine's
// applies, kvt apply, check and info, and the page through
// write_verdict_table).
#pragma once

#include "engine/patch_engine.h"

#include <string>
#include <vector>

struct VerdictCase {
  const char *what;
  std::string a, b, patch;
  bool well_formed;
  PatchResult verdict; // applied to either file
};

std::vector<VerdictCase> verdict_table();
