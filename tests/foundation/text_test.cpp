#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <vector>

using orva::string;

TEST(Replace, ReplacesEveryOccurrenceLeftToRight) {
  struct Case {
    const char *text, *search, *replacement, *expected;
  } cases[] = {
      {"a\nb\n", "\n", "\r\n", "a\r\nb\r\n"},
      {"a\r\nb", "\r", "", "a\nb"},
      {"ab", "abc", "x", "ab"}, // search longer than the text
      {"aaa", "aa", "b", "ba"}, // occurrences do not overlap
      {"c:/a/b", "/", "\\", "c:\\a\\b"},
      {"abc", "", "x", "abc"}, // an empty search changes nothing
  };
  for (const Case &c : cases) {
    string text(c.text);
    EXPECT_STREQ(text.replace(c.search, c.replacement), c.expected) << c.text;
  }
}

TEST(Replace, GrowsOnlyForALongerResult) {
  string shorter("a-b-c"); // capacity 5
  shorter.replace("-", "");
  EXPECT_EQ(shorter.capacity, 5u);
  string longer("a-b");
  longer.replace("-", "--");
  EXPECT_STREQ(longer, "a--b");
  EXPECT_EQ(longer.capacity, 4u);
}

TEST(Replace, QuotedSectionsStayUnchanged) {
  struct Case {
    const char *text, *expected;
  } cases[] = {
      {"a,'b,c',d", "a;'b,c';d"},
      {"a,\"b,c", "a;\"b;c"}, // a quote without a partner is an ordinary character
      {"',',", "',';"},
  };
  for (const Case &c : cases) {
    string text(c.text);
    EXPECT_STREQ(text.replace_quoted(",", ";"), c.expected) << c.text;
  }
  string at_closing("'a'b");
  EXPECT_STREQ(at_closing.replace_quoted("'b", "X"),
               "'aX"); // an occurrence may begin at the closing quote
}

std::vector<std::string> pieces(const orva::lstring &list) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < list.size(); i++) out.push_back(list[i].data);
  return out;
}

TEST(Split, GivesThePiecesBetweenSeparators) {
  using Pieces = std::vector<std::string>;
  struct Case {
    const char *text, *separator;
    uint32_t limit;
    Pieces expected;
  } cases[] = {
      {"All files;*.*", ";", 0, {"All files", "*.*"}},
      {"a||b", "|", 0, {"a", "", "b"}},
      {"", "|", 0, {""}},
      {"a|", "|", 0, {"a", ""}},
      {"a|b|c", "|", 1, {"a", "b|c"}},
      {"a::b", "::", 0, {"a", "b"}},
      {"a", "abc", 0, {"a"}},  // separator longer than the text
      {"a|b", "", 0, {"a|b"}}, // an empty separator gives the whole text
  };
  orva::lstring list;
  for (const Case &c : cases) {
    orva::split(list, c.separator, c.text, c.limit);
    EXPECT_EQ(pieces(list), c.expected) << c.text;
  }
  orva::split_quoted(list, ",", "x,'y,z',w");
  EXPECT_EQ(pieces(list), (Pieces{"x", "'y,z'", "w"}));
  orva::split_quoted(list, ",", "x,\"y,z");
  EXPECT_EQ(pieces(list), (Pieces{"x", "\"y", "z"}));
}

TEST(Split, MaySplitOneOfItsOwnPieces) {
  orva::lstring list;
  orva::split(list, "|", "a;b|c");
  orva::split(list, ";", list[0]);
  EXPECT_EQ(pieces(list), (std::vector<std::string>{"a", "b"}));
}
