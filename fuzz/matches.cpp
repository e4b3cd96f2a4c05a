// matches(pattern, text), checked against a plain reading of its rules.
//
// Data layout: the pattern, a NUL, then the text (empty without the NUL).
#include "foundation/match.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool in_class(const char *token, char c) {
  bool digit = c >= '0' && c <= '9', upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
  if (!strcmp(token, "{alpha}")) return upper || lower;
  if (!strcmp(token, "{alphanumeric}")) return upper || lower || digit;
  if (!strcmp(token, "{binary}")) return c == '0' || c == '1';
  if (!strcmp(token, "{hex}")) return digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  if (!strcmp(token, "{lowercase}")) return lower;
  if (!strcmp(token, "{numeric}")) return digit;
  if (!strcmp(token, "{uppercase}")) return upper;
  return c == ' ' || c == '\t'; // {whitespace}
}

// The length of the class token at `pattern` when `c` belongs to its class, else 0.
size_t class_match(const char *pattern, char c) {
  static const char *const tokens[] = {"{alpha}",     "{alphanumeric}", "{binary}",
                                       "{hex}",       "{lowercase}",    "{numeric}",
                                       "{uppercase}", "{whitespace}"};
  for (const char *token : tokens) {
    size_t length = strlen(token);
    if (!strncmp(pattern, token, length)) return in_class(token, c) ? length : 0;
  }
  return 0;
}

bool expected_match(const char *pattern, const char *text) {
  const char *star = nullptr, *star_text = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      star_text = text;
      continue;
    }
    if (*pattern == '?') {
      ++pattern, ++text;
      continue;
    }
    if (*pattern == '{') {
      if (size_t length = class_match(pattern, *text)) {
        pattern += length, ++text;
        continue;
      }
    } else {
      const char *literal = *pattern == '\\' ? pattern + 1 : pattern;
      if (*literal == *text) {
        pattern = literal + 1, ++text;
        continue;
      }
    }
    if (!star) return false;
    pattern = star;
    text = ++star_text;
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  size_t nul = bytes.find('\0');
  std::string pattern = bytes.substr(0, nul);
  std::string text = nul == std::string::npos ? "" : bytes.substr(nul + 1).c_str();
  if (orva::matches(pattern.c_str(), text.c_str()) != expected_match(pattern.c_str(), text.c_str()))
    abort();
  return 0;
}
