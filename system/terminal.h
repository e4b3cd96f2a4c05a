// What the front end of the command line asks of the system about its streams.
#pragma once

// Whether standard error is a terminal (a console under Windows), where a
// line rewritten in place reads as intended.
bool standard_error_is_terminal();
