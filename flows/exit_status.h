// kvt's exit statuses, which the page's entry points return too.
#pragma once

#include "flows/flows.h"

enum ExitStatus { exit_success = 0, exit_failure = 1, exit_usage = 2, exit_warning = 3 };

// 0 written and verified, 1 nothing written, 3 written although a checksum
// disagreed.
inline int exit_status(FlowOutcome outcome) {
  switch (outcome) {
  case FlowOutcome::success: return exit_success;
  case FlowOutcome::warning: return exit_warning;
  default: return exit_failure;
  }
}
