/*
 * Tests the reader of stroke fonts, whose text is one header line followed by one line per
 * character, counted up from code 32. Most tests hand readFont a short literal and check either
 * the glyphs, advances and tables of the Font or the error and line number of a failed read. The
 * last two go through loadFontFile, first in a temporary directory and then over the fonts in the
 * source tree. points() turns a glyph into plain values, so that whole strokes compare in one
 * expectation.
 */
#include "render/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vk {
namespace {

// Holds the decoded x, y and pen state, so expectations don't depend on how FontPoint packs them.
struct Pt {
  int x, y;
  bool up;
};

std::vector<Pt> points(const Font& f, int code) {
  std::vector<Pt> out;
  for (FontPoint p : f.glyph(code)) out.push_back({p.gridX(), p.y, p.penUp()});
  return out;
}

// Needed by the comparison of two std::vector<Pt>; it is found there because it shares Pt's
// namespace.
bool operator==(const Pt& a, const Pt& b) { return a.x == b.x && a.y == b.y && a.up == b.up; }

// Header, then space (label ' ', one pen-up point setting the advance), '!' and '"'.
constexpr std::string_view kSmall =
    "0 9 0 6 0\r\n"
    "  134 0\r\n"
    "!131 9 3 2 131 1 3 0\r\n"
    "\"129 9 1 7 133 9 5 7 134 0\r\n";

// An x of 128 or more is a pen-up: 134 = 128 + 6 gives {6, 0, true}, and 131 = 128 + 3 gives x 3.
TEST(FontRead, GlyphsKeepStrokesPenUpsAndAdvances) {
  FontRead r = readFont(kSmall);
  ASSERT_TRUE(r.ok()) << describeFontError(r);
  const Font& f = r.font;
  EXPECT_EQ(f.b0, 0);
  EXPECT_EQ(f.b1, 9);
  EXPECT_EQ(f.b2, 0);
  EXPECT_EQ(f.b3, 6);
  EXPECT_EQ(f.kind, 0);
  EXPECT_EQ(f.last, 34);
  EXPECT_EQ(points(f, 32), (std::vector<Pt>{{6, 0, true}}));
  EXPECT_EQ(points(f, 33), (std::vector<Pt>{{3, 9, true}, {3, 2, false}, {3, 1, true}, {3, 0, false}}));
  // Ten numbers make five points. The strokes reach only x 5, but the closing pen-up at 6 widens
  // the advance.
  EXPECT_EQ(points(f, 34).size(), 5u);
  // The advance is the largest x, pen-up points included.
  EXPECT_EQ(f.advanceOf(32), 6);
  EXPECT_EQ(f.advanceOf(33), 3);
  EXPECT_EQ(f.advanceOf(34), 6);
  // Codes past the last line and below the space are absent, not stray slices of the point array.
  EXPECT_FALSE(f.has(35));
  EXPECT_TRUE(f.glyph(35).empty());
  EXPECT_TRUE(f.glyph(31).empty());
  EXPECT_EQ(f.advanceOf(255), 0);
  // Three characters have four starts; the closing one equals the point count and so bounds the
  // last glyph.
  EXPECT_EQ(f.start.size(), 4u);
  EXPECT_EQ(f.start.back(), f.points.size());
}

TEST(FontRead, LineEndsAndEndOfFileMarker) {
  std::string lf(kSmall);
  std::erase(lf, '\r');
  FontRead crlf = readFont(kSmall), plain = readFont(lf);
  ASSERT_TRUE(plain.ok()) << describeFontError(plain);
  EXPECT_EQ(plain.font.points.size(), crlf.font.points.size());
  EXPECT_EQ(plain.font.last, crlf.font.last);
  // Without a final line end the last line still counts; a byte 26 ends the file.
  EXPECT_EQ(readFont("0 9 0 6 0\n 1 1\nA 2 2").font.last, 33);
  // Had the text after the marker been read, it would have counted as code 33 or failed as a
  // number.
  FontRead z = readFont(std::string("0 9 0 6 0\r\n 1 1\r\n\x1A" "garbage\r\n"));
  ASSERT_TRUE(z.ok());
  EXPECT_EQ(z.font.last, 32);
}

TEST(FontRead, EmptyLinesAndLabelOnlyLinesAreEmptyCharacters) {
  FontRead r = readFont("1 2 3 4 2\n\nA\n#5 6\n");
  ASSERT_TRUE(r.ok()) << describeFontError(r);
  EXPECT_EQ(r.font.kind, 2);
  EXPECT_TRUE(r.font.filled());
  EXPECT_EQ(r.font.last, 34);
  EXPECT_TRUE(r.font.glyph(32).empty());
  EXPECT_TRUE(r.font.glyph(33).empty());
  EXPECT_EQ(points(r.font, 34), (std::vector<Pt>{{5, 6, false}}));
  // A header alone is a font without characters.
  FontRead bare = readFont("0 9 0 6 0");
  ASSERT_TRUE(bare.ok());
  // One below the first code, so the range 32 to last is empty.
  EXPECT_EQ(bare.font.last, 31);
  EXPECT_FALSE(bare.font.has(32));
}

TEST(FontRead, NumbersKeepTheirLowByte) {
  // In the header 256 becomes 0, 265 becomes 9 and -1 becomes 255.
  FontRead r = readFont("256 265 -1 0 0\nA 300 511 -128 7\n");
  ASSERT_TRUE(r.ok()) << describeFontError(r);
  EXPECT_EQ(r.font.b0, 0);
  EXPECT_EQ(r.font.b1, 9);
  EXPECT_EQ(r.font.b2, 255);
  // 300 = 256 + 44; -128 is 128, a pen-up at x 0.
  EXPECT_EQ(points(r.font, 32), (std::vector<Pt>{{44, 255, false}, {0, 7, true}}));
  EXPECT_EQ(r.font.advanceOf(32), 44);
}

TEST(FontRead, LinesAfterCode255AreIgnored) {
  std::string text = "0 9 0 6 0\n";
  // 224 lines with one point each fill the table; the line added afterwards would be a number
  // error if it were parsed.
  for (int code = 32; code <= 255; ++code) text += "x 1 1\n";
  text += "x this line is past the table\n";
  FontRead r = readFont(text);
  ASSERT_TRUE(r.ok()) << describeFontError(r);
  EXPECT_EQ(r.font.last, 255);
  EXPECT_EQ(r.font.glyph(255).size(), 1u);
  EXPECT_EQ(r.font.points.size(), 224u);
}

TEST(FontRead, PointLimit) {
  // 300 points on one line are fine; the font as a whole holds at most 32000.
  auto line = [](int pairs) {
    std::string s = "x";
    for (int i = 0; i < pairs; ++i) s += " 1 2";
    return s + "\n";
  };
  std::string text = "0 9 0 6 0\n" + line(300);
  FontRead wide = readFont(text);
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(wide.font.glyph(32).size(), 300u);
  std::string full = "0 9 0 6 0\n";
  // 100 lines of 320 points reach exactly 32000, which still loads.
  for (int i = 0; i < 100; ++i) full += line(320);
  EXPECT_TRUE(readFont(full).ok());
  FontRead over = readFont(full + line(1));
  EXPECT_EQ(over.error, FontError::TooManyPoints);
  EXPECT_EQ(over.line, 102);
}

// The name becomes the test's suffix, so it must be unique and hold only letters and digits. Lines
// count from 1, header included.
struct BadCase {
  const char* name;
  std::string_view text;
  FontError error;
  int line;
};

class FontReadBad : public testing::TestWithParam<BadCase> {};

TEST_P(FontReadBad, NamesTheFaultAndItsLine) {
  const BadCase& c = GetParam();
  FontRead r = readFont(c.text);
  EXPECT_EQ(r.error, c.error) << describeFontError(r);
  EXPECT_EQ(r.line, c.line);
  EXPECT_FALSE(describeFontError(r).empty());
}

// An odd count is reported ahead of a trailing blank. "\x1A" is a separate literal because the hex
// escape would otherwise take in the digits after it. The NUL case gives its length, 10 + 6 bytes,
// since a plain literal would end at the NUL.
const BadCase kBadCases[] = {
    {"Empty", "", FontError::NoHeader, 1},
    {"EndMarkerFirst", "\x1A" "0 9 0 6 0\n", FontError::NoHeader, 1},
    {"HeaderShort", "0 9 0 6\n", FontError::BadHeader, 1},
    {"HeaderLong", "0 9 0 6 0 1\n", FontError::BadHeader, 1},
    {"HeaderWord", "0 9 zero 6 0\n", FontError::BadNumber, 1},
    {"HeaderNumberTooBig", "0 9 0 6 32768\n", FontError::BadNumber, 1},
    {"HeaderManyDigits", "0 9 0 6 000000000000000000000000000000000000000000001x\n", FontError::BadNumber, 1},
    {"OddCount", "0 9 0 6 0\n 1 1\nA 1 2 3\n", FontError::OddCoordinates, 3},
    {"OddCountBlank", "0 9 0 6 0\nA 1 2 3 \n", FontError::OddCoordinates, 2},
    {"TrailingBlank", "0 9 0 6 0\nA 1 2 \n", FontError::TrailingBlank, 2},
    {"TrailingBlankCrLf", "0 9 0 6 0\r\nA 1 2\t\r\n", FontError::TrailingBlank, 2},
    {"LabelThenBlank", "0 9 0 6 0\n  \n", FontError::TrailingBlank, 2},
    {"GluedSign", "0 9 0 6 0\nA 1-2\n", FontError::BadNumber, 2},
    {"LoneMinus", "0 9 0 6 0\nA - 2\n", FontError::BadNumber, 2},
    {"StrayCarriageReturn", "0 9 0 6 0\nA 1\r2\n", FontError::BadNumber, 2},
    {"NulInNumber", std::string_view("0 9 0 6 0\nA 1 2\0", 16), FontError::BadNumber, 2},
};

INSTANTIATE_TEST_SUITE_P(Font, FontReadBad, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(FontRead, ReadsOnlyTheGivenBytes) {
  // The view ends inside a number; the bytes after it must not be taken as digits.
  std::string text = "0 9 0 6 0\nA 12 34";
  // Cutting off the final '4' leaves "A 12 3", so y must be 3 and not 34.
  FontRead r = readFont(std::string_view(text).substr(0, text.size() - 1));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(points(r.font, 32), (std::vector<Pt>{{12, 3, false}}));
}

TEST(FontFile, LoadsByNumberFromHome) {
  test::TempDir home;
  ASSERT_TRUE(home.ok());
  EXPECT_EQ(fontFileName(3), "3.VKF");
  EXPECT_EQ(fontFileName(16), "16.VKF");
  home.write("3.vkf", kSmall);  // found whatever the letter case on disk
  FontRead r = loadFontFile(home.path() + "/", 3);
  ASSERT_TRUE(r.ok()) << describeFontError(r);
  EXPECT_EQ(r.font.last, 34);
  // Only number 3 was written to the fresh directory, so 4 has no file to open.
  FontRead missing = loadFontFile(home.path() + "/", 4);
  EXPECT_EQ(missing.error, FontError::Unreadable);
  EXPECT_FALSE(describeFontError(missing).empty());
}

// The fonts shipped in home/: every .VKF there loads, the text fonts cover Windows-1250 and their
// composed letters carry an accent on top of the base glyph.
TEST(FontHome, ShippedFontsLoad) {
  const std::string home = std::string(VK_SOURCE_DIR) + "/home/";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home)) {
    if (entry.path().extension() != ".VKF") continue;
    ++files;
    FontRead r = readFont(test::slurp(entry.path().string()));
    EXPECT_TRUE(r.ok()) << entry.path() << ": " << describeFontError(r);
  }
  // Together with the loop below, which loads every number under kFontCount, this catches both a
  // missing and a surplus font.
  EXPECT_EQ(files, kFontCount);
  for (int n = 0; n < kFontCount; ++n) {
    SCOPED_TRACE(fontFileName(n));
    FontRead r = loadFontFile(home, n);
    ASSERT_TRUE(r.ok()) << describeFontError(r);
    const Font& f = r.font;
    EXPECT_LT(f.b0, f.b1);
    EXPECT_LT(f.b2, f.b3);
    // Fonts 0 to 14 fill the table up to 255; the later ones end at 127 and so have no accented
    // letters to check below.
    EXPECT_EQ(f.last, n < 15 ? 255 : 127);
    EXPECT_GT(f.advanceOf(' '), 0);
    for (int code = '!'; code <= '~'; ++code) EXPECT_GT(f.advanceOf(code), 0) << code;
    if (n >= 15) continue;
    for (int code : {'A', 'Z', 'a', 'z'}) EXPECT_FALSE(f.glyph(code).empty()) << code;
    // Š, ł, ů, ő: base glyph plus accent.
    const std::pair<int, char> composed[] = {{0x8A, 'S'}, {0xB3, 'l'}, {0xF9, 'u'}, {0xF5, 'o'}};
    // Sizes count points, so an accent shows as a longer glyph than that of its base letter.
    for (auto [code, base] : composed) EXPECT_GT(f.glyph(code).size(), f.glyph(base).size()) << code;
  }
}

}  // namespace
}  // namespace vk
