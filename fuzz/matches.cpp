// matches(pattern, text), checked against a plain reading of its rules.
//
// Data layout: the pattern, a NUL, then the text (empty without the NUL).
#include "foundation/match.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Whether pattern[i..] matches text[j..], for every i and j, from the ends
// backwards: an account of the rules that shares nothing with the matcher's
// single backtracking point. Each atom but "*" takes one character: "?" any,
// a class token one of its class, "\\x" the character x, any other character
// itself; a "{" that starts no class token, or a "\\" at the end, none.
bool expected_match(const std::string &pattern, const std::string &text) {
  size_t p = pattern.size(), t = text.size();
  std::vector<char> table((p + 1) * (t + 1), 0);
  auto at = [&](size_t i, size_t j) -> char & { return table[i * (t + 1) + j]; };
  for (size_t i = p + 1; i-- > 0;) {
    for (size_t j = t + 1; j-- > 0;) {
      if (i == p) {
        at(i, j) = j == t;
      } else if (pattern[i] == '*') {
        at(i, j) = at(i + 1, j) || (j < t && at(i, j + 1));
      } else if (j < t) {
        char c = text[j];
        size_t length = 1;
        bool taken = false;
        if (pattern[i] == '?') {
          taken = true;
        } else if (pattern[i] == '{') {
          length = class_match(pattern.c_str() + i, c);
          taken = length != 0;
        } else if (pattern[i] == '\\') {
          length = 2;
          taken = i + 1 < p && pattern[i + 1] == c;
        } else {
          taken = pattern[i] == c;
        }
        at(i, j) = taken && at(i + length, j + 1);
      }
    }
  }
  return at(0, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  size_t nul = bytes.find('\0');
  std::string pattern = bytes.substr(0, nul);
  std::string text = nul == std::string::npos ? "" : bytes.substr(nul + 1).c_str();
  bool matched = orva::matches(pattern.c_str(), text.c_str());
  // The table grows with both lengths; long pairs are only run.
  if (pattern.size() * text.size() <= (1u << 20) && matched != expected_match(pattern, text))
    abort();
  return 0;
}
