/*
 * Checks the owning string type: how it is built, grown, compared and written to, and the bounded
 * copy functions that share its conventions. Capacity counts characters without the terminator,
 * and most tests follow it next to the text, because growth is expected to be exact. Special care
 * goes to sources that lie inside the string's own buffer and to requests too large to store.
 */
#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>

using orva::string;

// A default string and one made from a number start with room for 64 characters, while one made
// from text gets just that text's length. Copying follows the text and not the source's capacity,
// so the copy of an empty string has capacity 0.
TEST(String, ConstructionSetsTextAndExactCapacity) {
  string empty;
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(empty.capacity, 64u);

  string copy_of_empty(empty);
  EXPECT_STREQ(copy_of_empty, "");
  EXPECT_EQ(copy_of_empty.capacity, 0u);

  string text("abc");
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(text.capacity, 3u);

  string number(-42);
  EXPECT_STREQ(number, "-42");
  EXPECT_EQ(number.capacity, 64u);
  string zero = 0; // the integer, not a null text
  EXPECT_STREQ(zero, "0");
}

TEST(String, ChainedAppendOfTextsAndIntegers) {
  string message;
  message.append("Failed! Unknown error (code = ").append(9).append(")");
  EXPECT_STREQ(message, "Failed! Unknown error (code = 9)");

  string numbers;
  numbers.append(0).append(" ").append(-5).append(" ").append(INT32_MIN);
  EXPECT_STREQ(numbers, "0 -5 -2147483648");
}

// Appending three characters to two gives capacity 5, with no spare room. Assigning a shorter text
// or reserving less leaves it at 5.
TEST(String, GrowsExactlyAndNeverShrinks) {
  string text("ab");
  text.append("");
  EXPECT_EQ(text.capacity, 2u);
  text.append("cde");
  EXPECT_STREQ(text, "abcde");
  EXPECT_EQ(text.capacity, 5u);
  text.assign("x");
  EXPECT_STREQ(text, "x");
  EXPECT_EQ(text.capacity, 5u);
  text.reserve(3);
  EXPECT_EQ(text.capacity, 5u);
}

// Each source points into the buffer being changed, which may move or be overwritten during the
// call. Offset 4 of "abcabc" is "bc", giving "abcabcbc"; offset 3 of that is "abcbc"; and a bound
// of 3 then keeps "bc".
TEST(String, AppendsAndAssignsItsOwnText) {
  string text("abc");
  text.append(text);
  EXPECT_STREQ(text, "abcabc");
  text.append(text.data + 4);
  EXPECT_STREQ(text, "abcabcbc");
  text.assign(text.data + 3);
  EXPECT_STREQ(text, "abcbc");
  text.assign_bounded(text.data + 1, 3);
  EXPECT_STREQ(text, "bc");
}

TEST(String, CharacterWrittenAtTheEndStaysTerminated) {
  string text("abc"); // capacity 3: the buffer ends with the terminator
  // Index 3 is the terminator's place, so the string has to grow and put a new terminator after it
  // before the caller writes.
  text.at(3) = 'd';
  EXPECT_STREQ(text, "abcd");
  EXPECT_GE(text.capacity, 4u);
}

TEST(String, ComparesLikeStrcmp) {
  string text("abc");
  EXPECT_TRUE(text == "abc");
  EXPECT_TRUE(text != "abd");
  EXPECT_TRUE(text < "abd");
  EXPECT_TRUE(text > "ab");
  EXPECT_TRUE(text <= "abc");
  EXPECT_TRUE(text >= "abc");
  EXPECT_TRUE(string("\x80") > "z"); // bytes compare unsigned
  // Texts, not buffer addresses, are compared whichever side the string is on.
  EXPECT_TRUE("abc" == text);
  EXPECT_TRUE(text == string("abc"));
  EXPECT_TRUE(string("abd") > text);
}

// The conversion to char * exposes the string's own storage, so a zero written there shortens the
// text.
TEST(String, WritableBufferIsTheText) {
  string filter("a|b");
  char *buffer = filter;
  buffer[1] = 0;
  EXPECT_STREQ(filter, "a");
}

// The size includes the terminator, and the result is the length the full text would have had, so
// a result not below the size means the text was cut.
TEST(BoundedCopy, CopiesAtMostSizeLessOneAndReportsTheSourceLength) {
  string text;
  EXPECT_EQ(text.assign_bounded("abcdef", 4), 6u);
  EXPECT_STREQ(text, "abc");

  char buffer[8] = "ab";
  // "ab" and the terminator leave one free byte of four, so only "x" is added, while the result is
  // 2 + 3.
  EXPECT_EQ(orva::concat_bounded(buffer, "xyz", 4), 5u);
  EXPECT_STREQ(buffer, "abx");

  // With no terminator found, the size itself counts as the present length, giving 4 + 2, and
  // nothing is written.
  char untouched[4] = {'a', 'b', 'c', 'd'}; // no terminator within the size
  EXPECT_EQ(orva::concat_bounded(untouched, "xy", 4), 6u);
  EXPECT_EQ(memcmp(untouched, "abcd", 4), 0);

  string appended("ab");
  EXPECT_EQ(appended.append_bounded("cdef", 5), 6u);
  EXPECT_STREQ(appended, "abcd");
  EXPECT_EQ(appended.capacity, 5u);

  // With size 0 not even a terminator may be written.
  char zero[2] = {'q', 'q'};
  EXPECT_EQ(orva::copy_bounded(zero, "abc", 0), 3u);
  EXPECT_EQ(zero[0], 'q');
}

// The terminator would make the request 2^32 bytes, which 32 bits cannot count. The throw has to
// come before any change, so text and capacity are checked afterwards.
TEST(String, StorageBeyondItsLengthLimitRaisesOutOfMemory) {
  string text("kept");
  EXPECT_THROW(text.reserve(UINT32_MAX), std::bad_alloc); // one byte more is not countable
  EXPECT_THROW(text.at(UINT32_MAX), std::bad_alloc);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(text.capacity, 4u);
}
