// ASCII case conversion and comparison that ignores case.
#pragma once

namespace orva {

// The other case of an ASCII letter; any other byte unchanged.
char to_lower(char c);
char to_upper(char c);

// Convert in place and return `text`; a null text gives null.
char *to_lower(char *text);
char *to_upper(char *text);

// Orders as strcmp would after lowering both texts, but with bytes taken as signed values,
// so that bytes from 128 up order before every ASCII character. 0 means equal apart from case.
int compare_nocase(const char *a, const char *b);

} // namespace orva
