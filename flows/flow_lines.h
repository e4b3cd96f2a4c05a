// Lines that the file flows and the folder flows both log, written once.
#pragma once

#include "flows/flows.h"

#include <initializer_list>
#include <string>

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

// The text with each %s replaced by the next of the values; one left over
// stays as it is.
std::string filled(const char *text, std::initializer_list<std::string> values);
// Logs that text as one line.
void log_filled(FlowSink &sink, const char *text, std::initializer_list<std::string> values = {});
