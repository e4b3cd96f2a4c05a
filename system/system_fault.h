// The system's error codes as the causes a user is told of a file that cannot
// be read; one reading for the mapped files and the files read in order.
#pragma once

#include "system/filemap.h"

// `error` is errno natively and GetLastError() under Windows, where `path`
// tells a folder from a file that is refused.
filemap::fault fault_of_error(unsigned long error, const char *path);
