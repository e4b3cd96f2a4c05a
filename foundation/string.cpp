// The foundation's text type: an owning, growable, NUL-terminated buffer with no stored length.
#include "foundation/string.h"

#include "foundation/bounded.h"
#include "foundation/format.h"
#include "foundation/memory.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

namespace orva {

namespace {

// Keeps each text in one malloc'd buffer that grows but never shrinks, measuring lengths with
// strlen when needed. Assigning and appending first make room through reserve_for, which also
// relocates a source lying inside the buffer, then copy. Numbers are turned into text and take the
// same route.
uint32_t text_length(const char *text) {
  return uint32_t(strlen(text));
}

// A length that the buffer of a string can hold: one byte more must still be countable.
uint32_t add_lengths(uint32_t a, uint32_t b) {
  // Equality throws too, so a sum is at most UINT32_MAX - 1 and adding the terminator cannot wrap.
  if (b >= UINT32_MAX - a) throw std::bad_alloc();
  return a + b;
}

} // namespace

string::string() : data(static_cast<char *>(reallocate(nullptr, 65, 1))), capacity(64) {
  data[0] = 0;
  data[64] = 0;
}

string::string(const char *text) : data(nullptr), capacity(text_length(text)) {
  data = static_cast<char *>(reallocate(nullptr, add_lengths(capacity, 1), 1));
  memcpy(data, text, capacity + 1);
}

string::string(const string &other) : string(other.data) {}

// Delegating first gives the assignment a valid buffer to work on.
string::string(int32_t value) : string() {
  *this = value;
}

string::string(double value) : string() {
  *this = value;
}

string::~string() {
  free(data);
}

void string::reserve(uint32_t n) {
  if (n <= capacity) return;
  data = static_cast<char *>(reallocate(data, add_lengths(n, 1), 1));
  capacity = n;
  data[n] = 0;
}

const char *string::reserve_for(uint32_t n, const char *text) {
  // Unlike the built-in operator, std::less_equal orders pointers into unrelated blocks
  // consistently.
  std::less_equal<const char *> at_or_before;
  if (!at_or_before(data, text) || !at_or_before(text, data + capacity)) {
    reserve(n);
    return text;
  }
  // Taken before reserve, since realloc may move the block and leave text dangling.
  size_t offset = size_t(text - data);
  reserve(n);
  return data + offset;
}

string &string::assign(const char *text) {
  uint32_t length = text_length(text);
  text = reserve_for(length, text);
  memmove(data, text, length + 1);
  return *this;
}

string &string::operator=(int32_t value) {
  return assign(decimal_text(value));
}

string &string::operator=(double value) {
  return assign(real_text(value));
}

string &string::append(const char *text) {
  uint32_t length = text_length(data);
  uint32_t added = text_length(text);
  text = reserve_for(add_lengths(length, added), text);
  // Appending "ab" to itself copies bytes 0-2 onto 2-4; memmove copes with the overlap, so the
  // source's NUL is not lost.
  memmove(data + length, text, added + 1);
  return *this;
}

string &string::append(int32_t value) {
  return append(string(value));
}

uint32_t string::assign_bounded(const char *text, uint32_t size) {
  text = reserve_for(size, text);
  return copy_bounded(data, text, size);
}

uint32_t string::append_bounded(const char *text, uint32_t size) {
  text = reserve_for(size, text);
  return concat_bounded(data, text, size);
}

char &string::at(uint32_t index) {
  // On a new string, index 64 raises capacity to 65 and puts a NUL at data[65].
  reserve(add_lengths(index, 1));
  return data[index];
}

} // namespace orva
