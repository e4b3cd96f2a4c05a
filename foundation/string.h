// The foundation's text type: an owning, growable, NUL-terminated buffer with no stored length.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orva {

class string {
public:
  char *data;        // capacity + 1 bytes, never null; the text ends at the first NUL
  uint32_t capacity; // text characters the buffer holds, not counting the terminator

  string();                    // empty, capacity 64
  string(const char *text);    // capacity = the text's length
  string(const string &other); // capacity = the other's text length
  string(int32_t value);       // its decimal text
  string(double value);        // its real-number text (see real_text)
  ~string();

  // Grows the buffer to hold `n` characters; a string never shrinks.
  void reserve(uint32_t n);

  string &assign(const char *text);
  string &assign(const string &other) { return assign(other.data); }
  string &operator=(const char *text) { return assign(text); }
  string &operator=(const string &other) { return assign(other.data); }
  string &operator=(int32_t value);
  string &operator=(double value);

  // Appends return the string so that a message is built in one expression.
  string &append(const char *text);
  string &append(const string &other) { return append(other.data); }
  string &append(int32_t value);

  // Bounded forms of assign and append: the buffer is taken to be `size` bytes long.
  // They return what copy_bounded and concat_bounded return.
  uint32_t assign_bounded(const char *text, uint32_t size);
  uint32_t append_bounded(const char *text, uint32_t size);

  // The character at `index`, growing the buffer so that a character written there stays
  // terminated.
  char &at(uint32_t index);

  operator const char *() const { return data; }
  operator char *() { return data; }

  // The text algorithms applied to the buffer; see case.h, affix.h, translate.h and replace.cpp.
  string &to_lower();
  string &to_upper();
  string &trim_right_once(const char *suffix);
  string &trim_right(const char *suffix);
  string &trim_left_once(const char *prefix);
  string &trim_left(const char *prefix);
  string &trim_once(const char *affix);
  string &trim(const char *affix);
  string &translate_chars(const char *from, const char *to);
  string &replace(const char *search, const char *replacement);
  string &replace_quoted(const char *search, const char *replacement);

private:
  // reserve(n) for a text that may lie inside this buffer; returns where the text is now.
  const char *reserve_for(uint32_t n, const char *text);
};

// Comparisons of a string with a text or another string, in either order, byte by byte as
// strcmp orders them. Declared for the string type itself so that no comparison falls back
// to comparing the buffers' addresses.
template <typename A, typename B>
using if_string =
    std::enable_if_t<std::is_same<A, string>::value || std::is_same<B, string>::value, bool>;

template <typename A, typename B>
if_string<A, B> operator==(const A &a, const B &b) {
  return strcmp(a, b) == 0;
}
template <typename A, typename B>
if_string<A, B> operator!=(const A &a, const B &b) {
  return strcmp(a, b) != 0;
}
template <typename A, typename B>
if_string<A, B> operator<(const A &a, const B &b) {
  return strcmp(a, b) < 0;
}
template <typename A, typename B>
if_string<A, B> operator<=(const A &a, const B &b) {
  return strcmp(a, b) <= 0;
}
template <typename A, typename B>
if_string<A, B> operator>(const A &a, const B &b) {
  return strcmp(a, b) > 0;
}
template <typename A, typename B>
if_string<A, B> operator>=(const A &a, const B &b) {
  return strcmp(a, b) >= 0;
}

} // namespace orva
