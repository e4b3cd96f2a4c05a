// Matching a whole text against a wildcard pattern.
#pragma once

namespace orva {

// "*" matches any run of characters, "?" any one character, a class token such as
// "{numeric}" one character of its class, and a backslash makes the next character an
// ordinary one. Every other character matches itself exactly, case included.
bool matches(const char *pattern, const char *text);

} // namespace orva
