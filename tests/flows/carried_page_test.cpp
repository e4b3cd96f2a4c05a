// The page that carries a patch: its bytes read back as the page reads them,
// none that the browser's HTML parser would change, and its fields.
#include "flows/carried_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The fields mark stands inside the opening tag, ahead of the bytes mark, so the first ">" of a
// finished page ends the fields and the carried bytes run from there to the last "</tail>".
const std::string tmpl = "<head @KVT_PATCH_FIELDS@>@KVT_PATCH_BYTES@</tail>";

// Gathers the page and remembers the largest single write. With refuse set, a write still keeps
// its bytes but reports failure.
struct Pieces final : PageOutput {
  std::string page;
  size_t largest = 0;
  bool refuse = false;
  bool write(const uint8 *bytes, size_t n) override {
    largest = std::max(largest, n);
    page.append(reinterpret_cast<const char *>(bytes), n);
    return !refuse;
  }
};

// The sizes 5 and 7 are fixed and come back as data-size-a and data-size-b. The returned size must
// equal the number of bytes that reached the output.
std::string page_of(const std::string &patch, const char *path, Pieces &out) {
  uint64 size =
      write_carried_page(tmpl.data(), tmpl.size(), reinterpret_cast<const uint8 *>(patch.data()),
                         patch.size(), path, 5, 7, out);
  EXPECT_EQ(size, out.page.size());
  return out.page;
}

// The carried bytes as the page reads them back: the escape byte and a
// letter stand for the escape byte, CR or "<".
std::string read_back(const std::string &body, uint8 escape) {
  std::string bytes;
  for (size_t i = 0; i < body.size(); ++i) {
    if (uint8(body[i]) != escape) {
      bytes += body[i];
      continue;
    }
    // An escape at the very end of the body gives letter 0, which fails the check below instead of
    // reading past the end.
    char letter = ++i < body.size() ? body[i] : 0;
    EXPECT_TRUE(letter == 'a' || letter == 'b' || letter == 'c') << "escape at " << i;
    bytes += letter == 'a' ? char(escape) : letter == 'b' ? '\r' : '<';
  }
  return bytes;
}

TEST(CarriedPage, ReadsBackAsThePatchAndHoldsNothingTheParserChanges) {
  // Holds bytes 0 to 255 in order, so an index is also a byte value: leaving out index 200 below
  // makes byte 200 the only one that occurs once.
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += char(b);
  std::string noise(300000, 0);
  // The fixed seed gives the same noise on each run. At no more than 65536 bytes a write, its
  // 300000 bytes need at least five writes.
  std::mt19937 random(7);
  for (char &c : noise) c = char(random());
  const struct {
    const char *what;
    std::string patch;
  } cases[] = {
      {"plain", "KVT1 plain"},
      {"parser runs", std::string("</script></SCRIPT ><!--\r\n\r\r\n<!<//<\0\0<", 37)},
      {"every byte once: the lowest is the escape", every_byte},
      {"every byte twice but one: that one is the escape",
       every_byte + every_byte.substr(0, 200) + every_byte.substr(201)},
      {"random bytes over many pieces", noise},
  };
  for (const auto &c : cases) {
    Pieces out;
    const std::string page = page_of(c.patch, "p.kvt", out);
    const size_t open = page.find('>') + 1, close = page.rfind("</tail>");
    ASSERT_EQ(page.compare(0, 6, "<head "), 0) << c.what;
    ASSERT_NE(close, std::string::npos) << c.what;
    // 13 is the length of the text searched for, so the number starts right after the quote, and
    // stoi stops at the closing one.
    const size_t at = page.find("data-escape=\"") + 13;
    const uint8 escape = uint8(std::stoi(page.substr(at)));
    const std::string body = page.substr(open, close - open);
    EXPECT_EQ(read_back(body, escape), c.patch) << c.what;
    EXPECT_EQ(body.find('\r'), std::string::npos) << c.what;
    EXPECT_EQ(body.find("</"), std::string::npos) << c.what;
    EXPECT_EQ(body.find("<!"), std::string::npos) << c.what;
    EXPECT_LE(out.largest, size_t(1) << 16) << c.what;
    // The rarest byte that is none of those escaped or read after "<", the lowest of a tie.
    size_t count[256] = {};
    // Counts bytes in the patch, not in the page. "KVT1 plain" has no byte 0, so 0 is its escape;
    // "parser runs" has two, so its escape is 1.
    for (char b : c.patch) ++count[uint8(b)];
    for (int b = 0; b < 256; ++b) {
      if (b == '\r' || b == '<' || b == '/' || b == '!') continue;
      EXPECT_TRUE(count[b] > count[escape] || (count[b] == count[escape] && b >= escape))
          << c.what << ": byte " << b << " is rarer than the escape " << int(escape);
    }
    // The loop above skips these four bytes, so it would not notice one of them being chosen as
    // the escape.
    EXPECT_NE(escape, '\r');
    EXPECT_NE(escape, '<');
    EXPECT_NE(escape, '/');
    EXPECT_NE(escape, '!');
  }
}

TEST(CarriedPage, FieldsNameThePatchWithoutItsFolderInPercentForm) {
  Pieces out;
  // Both "/" and "\" end a folder name. The two UTF-8 bytes of the accented letter and the space
  // become percent codes, while letters, digits, "_", "-" and "." stay as they are.
  const std::string page = page_of("x", "up/dir\\\xc3\xa9 t_1-2.kvt", out);
  EXPECT_EQ(page.substr(0, page.find('>') + 1),
            "<head  data-name=\"%C3%A9%20t_1-2.kvt\" data-size-a=\"5\" data-size-b=\"7\" "
            "data-escape=\"0\">");
}

TEST(CarriedPage, NoPageWhenTheOutputRefusesOrTheTemplateLacksItsMarks) {
  const uint8 patch[] = {'K', 'V', 'T', '1'};
  Pieces refusing;
  refusing.refuse = true;
  EXPECT_EQ(write_carried_page(tmpl.data(), tmpl.size(), patch, 4, "p", 1, 1, refusing), 0u);
  // The first template has no fields mark and the second has both marks in the wrong order. Each
  // must be turned down before the first write, so the output stays empty.
  for (const std::string bad : {"@KVT_PATCH_BYTES@ only", "@KVT_PATCH_BYTES@@KVT_PATCH_FIELDS@"}) {
    Pieces out;
    EXPECT_EQ(write_carried_page(bad.data(), bad.size(), patch, 4, "p", 1, 1, out), 0u) << bad;
    EXPECT_TRUE(out.page.empty()) << bad;
  }
}

} // namespace
