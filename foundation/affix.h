// Prefix and suffix tests, and trims that cut a prefix or suffix off a text in place.
#pragma once

namespace orva {

// True when `text` starts or ends with the other text; an empty prefix or suffix always
// matches. The _nocase forms let a letter match itself in either case.
bool begins_with(const char *text, const char *prefix);
bool ends_with(const char *text, const char *suffix);
bool begins_with_nocase(const char *text, const char *prefix);
bool ends_with_nocase(const char *text, const char *suffix);

// Each edits `text` in place and returns it; a null or empty affix leaves it unchanged.
// The _once forms cut one occurrence, the others as many as there are. trim and trim_once
// cut the end first, then the start.
char *trim_right_once(char *text, const char *suffix);
char *trim_right(char *text, const char *suffix);
char *trim_left_once(char *text, const char *prefix);
char *trim_left(char *text, const char *prefix);
char *trim_once(char *text, const char *affix);
char *trim(char *text, const char *affix);

} // namespace orva
