// Lines that the file flows and the folder flows both log, written once.
#pragma once

#include "flows/flows.h"

// "Patch creation will take approximately ..." for an operation through
// `size` bytes, the line for a window not answering where there is one, and
// an empty line.
void log_estimate(FlowSink &sink, const char *operation, uint64 size);

// What the apply flow does with an engine result: the line it logs (null for
// an unknown code), whether it writes the output, and how the operation ends.
struct Verdict {
  const char *line;
  FlowOutcome outcome;
};
Verdict apply_verdict(PatchResult result, bool bypass);
