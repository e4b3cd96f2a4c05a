/*
 * Checks the text operations, as string members and as free functions on C strings: replacing,
 * splitting, case changes, prefixes and suffixes, character translation, searching, pattern
 * matching and loading a file. Most tests run a table of cases through one operation, with empty,
 * null or overlong arguments among them. The quoted variants share one rule throughout: a section
 * between matching quotes is passed over, and a quote without a partner is ordinary.
 */
#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

using orva::string;

// The scan resumes after each replaced occurrence. In "aaa" the match covers the first two
// letters, and the single "a" left cannot match, so the result is "ba".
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

// Removing both dashes leaves three characters but keeps the capacity of 5; doubling the dash in
// "a-b" needs four characters and gets exactly four.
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
  // Passing over the quoted part stops on the closing quote and not behind it, so "'b" is found at
  // index 2.
  string at_closing("'a'b");
  EXPECT_STREQ(at_closing.replace_quoted("'b", "X"),
               "'aX"); // an occurrence may begin at the closing quote
}

// Copies the pieces out as std::string, so that a whole list can be compared at once with an
// expected one.
std::vector<std::string> pieces(const orva::lstring &list) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < list.size(); i++) out.push_back(list[i].data);
  return out;
}

// The limit counts the separators used, not the pieces: with 1, "a|b|c" is cut once and the rest
// stays whole as "b|c". A limit of 0 means no limit. Neighbouring separators and one at the end
// give empty pieces, and an empty text gives one empty piece.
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
  // One list serves all the cases, so each split also has to discard the pieces of the one before.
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

// The text to split belongs to the list that receives the result, so it must not be released
// before it has been read.
TEST(Split, MaySplitOneOfItsOwnPieces) {
  orva::lstring list;
  orva::split(list, "|", "a;b|c");
  orva::split(list, ";", list[0]);
  EXPECT_EQ(pieces(list), (std::vector<std::string>{"a", "b"}));
}

// '[' directly follows 'Z' in ASCII, so it catches a range check that is off by one. The array is
// converted in place, which is why the second call starts from "AB1-Z".
TEST(Case, ConvertsAsciiLettersOnly) {
  EXPECT_EQ(orva::to_lower('A'), 'a');
  EXPECT_EQ(orva::to_lower('['), '[');
  EXPECT_EQ(orva::to_upper('z'), 'Z');
  EXPECT_EQ(orva::to_upper('\xe9'), '\xe9');
  char text[] = "aB1-z";
  EXPECT_STREQ(orva::to_upper(text), "AB1-Z");
  EXPECT_STREQ(orva::to_lower(text), "ab1-z");
  EXPECT_EQ(orva::to_lower(static_cast<char *>(nullptr)), nullptr);
  string name("MiXeD");
  EXPECT_STREQ(name.to_lower(), "mixed");
  EXPECT_STREQ(name.to_upper(), "MIXED");
}

// When one text is the beginning of the other, the shorter orders first. High bytes are placed the
// opposite way from the string operators, which compare bytes as unsigned, so the two orders must
// not be mixed in one sorted list.
TEST(Case, ComparesIgnoringCase) {
  EXPECT_LT(orva::compare_nocase("ABC", "abd"), 0);
  EXPECT_EQ(orva::compare_nocase("Hello", "hELLO"), 0);
  EXPECT_GT(orva::compare_nocase("ab", "A"), 0);
  EXPECT_LT(orva::compare_nocase("a", "AB"), 0);
  EXPECT_LT(orva::compare_nocase("\x80", "a"), 0); // high bytes order before ASCII
}

TEST(Affix, TestsPrefixesAndSuffixes) {
  EXPECT_TRUE(orva::begins_with("notes.txt", "notes"));
  EXPECT_TRUE(orva::begins_with("abc", ""));
  EXPECT_FALSE(orva::begins_with("ab", "abc"));
  EXPECT_FALSE(orva::begins_with("Notes", "notes"));
  EXPECT_TRUE(orva::ends_with("notes.txt", ".txt"));
  EXPECT_TRUE(orva::ends_with("abc", ""));
  EXPECT_FALSE(orva::ends_with("c", "bc"));
  EXPECT_TRUE(orva::begins_with_nocase("NOTES.txt", "notes"));
  EXPECT_TRUE(orva::ends_with_nocase("notes.TXT", ".txt"));
  // '[' and '{' differ by the same single bit as 'A' and 'a', so ignoring that bit for all
  // characters would wrongly match them.
  EXPECT_FALSE(orva::ends_with_nocase("a[", "{")); // only letters match across case
  EXPECT_FALSE(orva::begins_with_nocase("a", "ab"));
}

// Affixes are removed as whole units: "abcxyxy" loses "xy" twice and not single letters from a
// set. The _once forms cut at most one affix per end, and for the text "x" the left cut already
// leaves nothing for the right one.
TEST(Affix, TrimsCutOnceOrRepeatedly) {
  using Trim = char *(*)(char *, const char *);
  struct Case {
    Trim trim;
    const char *text, *affix, *expected;
  } cases[] = {
      {orva::trim, "xxabcxx", "x", "abc"},
      {orva::trim_once, "xxabcxx", "x", "xabcx"},
      {orva::trim_right, "abcxyxy", "xy", "abc"},
      {orva::trim_right_once, "abcxyxy", "xy", "abcxy"},
      {orva::trim_left, "xyxyabc", "xy", "abc"},
      {orva::trim_left_once, "xyxyabc", "xy", "xyabc"},
      {orva::trim, "xxxx", "x", ""},
      {orva::trim_once, "x", "x", ""},
      {orva::trim, "abc", "", "abc"}, // an empty affix changes nothing
      {orva::trim, "abc", nullptr, "abc"},
  };
  for (const Case &c : cases) {
    // The functions cut in place, so each literal is first copied to writable memory; the longest
    // text here has seven characters.
    char text[32];
    strcpy(text, c.text);
    EXPECT_STREQ(c.trim(text, c.affix), c.expected) << c.text << " / " << c.affix;
  }
  string path("//dir//");
  EXPECT_STREQ(path.trim("/"), "dir");
  // The chain goes from "dir" to "di", "i" and then "", and trimming the empty text again must do
  // no harm.
  EXPECT_STREQ(path.trim_right_once("r").trim_left_once("d").trim_left("i").trim_right("x"), "");
}

// Each character is mapped once and not again through its result, so "abc" with a to b, b to c and
// c to a gives "bca". Tables of different lengths, or a null one, leave the text unchanged.
TEST(Translate, MapsCharactersThroughTheTable) {
  struct Case {
    const char *text, *from, *to, *expected;
  } cases[] = {
      {"a-b", "-", "_", "a_b"},
      {"a-b", "-_", "_", "a-b"}, // tables of different lengths
      {"a-b", "", "", "a-b"},
      {"aab", "aa", "xy", "xxb"}, // the first occurrence in `from` decides
      {"abc", "abc", "bca", "bca"},
  };
  for (const Case &c : cases) {
    string text(c.text);
    EXPECT_STREQ(text.translate_chars(c.from, c.to), c.expected) << c.text;
  }
  char text[] = "a-b";
  EXPECT_STREQ(orva::translate_chars(text, nullptr, "_"), "a-b");
}

// Results are zero-based indexes, with -1 for no match. In "\"ab\"b" the plain search finds the b
// inside the quotes at 2, while the quoted one passes over them and finds the one at 4.
TEST(Search, FindsTheFirstOccurrence) {
  EXPECT_EQ(orva::find("abcbc", "bc"), 1);
  EXPECT_EQ(orva::find("abc", ""), 0);
  EXPECT_EQ(orva::find("ab", "abc"), -1);
  EXPECT_EQ(orva::find("abc", "d"), -1);
  EXPECT_EQ(orva::find("\"ab\"b", "b"), 2);
  EXPECT_EQ(orva::find_quoted("\"ab\"b", "b"), 4);
  EXPECT_EQ(orva::find_quoted("'ab'c", "'c"), 3); // tested again at the closing quote
  EXPECT_EQ(orva::find_quoted("a\"b", "b"), 2);   // a quote without a partner
  EXPECT_EQ(orva::find_quoted("'ab'", "b"), -1);
}

// The third argument is a length, not an end position; without it the rest of the text is taken,
// and too large a length is cut at the end.
TEST(Search, SubstringTakesAPartWithinTheText) {
  EXPECT_STREQ(orva::substring("hello", 1, 3), "ell");
  EXPECT_STREQ(orva::substring("hello", 2), "llo");
  EXPECT_STREQ(orva::substring("hello", 3, 10), "lo");
  EXPECT_STREQ(orva::substring("hello", 5), "");
  EXPECT_STREQ(orva::substring("hello", 9, 2), ""); // a start beyond the end
}

// A star may have to give characters back: in "*{numeric}" against "abc1" it must leave the 1 for
// the class. A class name in braces stands for exactly one character. An unknown or unclosed class
// fails and does not fall back to a literal brace. A backslash makes the next pattern character
// literal.
TEST(Match, WholeTextAgainstAPattern) {
  struct Case {
    const char *pattern, *text;
    bool matches;
  } cases[] = {
      {"*.txt", "notes.txt", true},
      {"*.txt", "notes.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*b*c", "aXbYbZc", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a**", "a", true},
      {"A*", "abc", false}, // case matters
      {"{numeric}{numeric}", "42", true},
      {"{numeric}{numeric}", "4x", false},
      {"{alpha}{alphanumeric}", "x9", true},
      {"{binary}{hex}{lowercase}{uppercase}", "1fxQ", true},
      {"a{whitespace}b", "a\tb", true},
      {"{uppercase}", "q", false},
      {"{other}", "{", false},
      {"{numeric", "{", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\\\", "\\", true},
      {"a\\", "a", false},
      {"*{numeric}", "abc1", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orva::matches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST(LoadFile, ReadsTheFileUpToItsFirstNul) {
  const char *path = "foundation_load_file.tmp";
  // Binary mode, so that the line ends reach the file unchanged on every platform.
  FILE *file = fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  // The 19 bytes are 8 for the first line with its line end, 6 for the second, the zero byte and 4
  // for "tail".
  fwrite("line 1\r\nline 2\0tail", 1, 19, file);
  fclose(file);
  string text("old");
  EXPECT_TRUE(orva::load_file(text, path));
  EXPECT_STREQ(text, "line 1\r\nline 2");
  remove(path);

  // The file has just been removed, so this is the missing-file case; a failed load empties the
  // string and does not keep the earlier text.
  EXPECT_FALSE(orva::load_file(text, path));
  EXPECT_STREQ(text, "");

  // Filled again, since the string is already empty and the check below would otherwise prove
  // nothing.
  text = "old";
  EXPECT_FALSE(orva::load_file(text, KVT_SOURCE_DIR "/foundation")); // a folder is no file
  EXPECT_STREQ(text, "");
}
