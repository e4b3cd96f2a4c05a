// Matching a whole text against a wildcard pattern.
#include "foundation/match.h"

#include <cstring>

namespace orva {

namespace {

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
  return is_upper(c) || is_lower(c);
}
bool is_alphanumeric(char c) {
  return is_alpha(c) || is_digit(c);
}
bool is_binary(char c) {
  return c == '0' || c == '1';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_whitespace(char c) {
  return c == ' ' || c == '\t';
}

struct class_token {
  const char *token;
  bool (*member)(char);
};

const class_token class_tokens[] = {
    {"{alpha}", is_alpha},     {"{alphanumeric}", is_alphanumeric}, {"{binary}", is_binary},
    {"{hex}", is_hex},         {"{lowercase}", is_lower},           {"{numeric}", is_digit},
    {"{uppercase}", is_upper}, {"{whitespace}", is_whitespace},
};

// The length of the class token at `pattern` if `c` belongs to its class, else 0.
size_t class_match(const char *pattern, char c) {
  for (const class_token &t : class_tokens) {
    size_t length = strlen(t.token);
    if (strncmp(pattern, t.token, length) == 0) return t.member(c) ? length : 0;
  }
  return 0;
}

} // namespace

// Backtracks to the last "*" only, letting it swallow one more character each time.
bool matches(const char *pattern, const char *text) {
  const char *star = nullptr, *star_text = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      star_text = text;
      continue;
    }
    size_t advance = 0;
    if (*pattern == '?') {
      advance = 1;
    } else if (*pattern == '{') {
      advance = class_match(pattern, *text);
    } else if (*pattern == '\\') {
      if (pattern[1] == *text) advance = 2;
    } else if (*pattern == *text) {
      advance = 1;
    }
    if (advance) {
      pattern += advance;
      text++;
    } else if (star) {
      pattern = star;
      text = ++star_text;
    } else {
      return false;
    }
  }
  while (*pattern == '*') pattern++;
  return !*pattern;
}

} // namespace orva
