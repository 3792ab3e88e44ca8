/*
 * Checks the text helpers for Windows-1250 strings: conversion to and from UTF-8, trimming, case
 * mapping, line break expansion and cutting. The tests share no state, but the table of case pairs
 * is written in UTF-8 and passes through fromUtf8 and toUtf8, so a broken conversion makes those
 * tests fail as well. When both groups fail, start with the conversion tests.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vk {
namespace {

// The string includes a zero byte, so both conversions must go by length and not stop at a
// terminator. Two bytes sharing one character would come back as the same byte and fail.
TEST(TextCodePage, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // The counter is an int because an unsigned char would wrap to 0 after 255 and never end the
  // loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(fromUtf8(toUtf8(all)), all);
}

struct CodeCase {
  // Unsigned, so that values from 0x80 up fit the braces without narrowing where char is signed.
  unsigned char byte;
  const char* utf8;
};

// One entry of every row of the upper half, the Czech, Slovak, Polish, Hungarian and Romanian letters,
// and the unassigned bytes, which pass through as C1 controls.
constexpr CodeCase kCodes[] = {
    {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x84, "\u201E"}, {0x8A, "\u0160"}, {0x8D, "\u0164"},
    {0x8F, "\u0179"}, {0x90, "\u0090"}, {0x96, "\u2013"}, {0x99, "\u2122"}, {0x9E, "\u017E"},
    {0xA0, "\u00A0"}, {0xA1, "\u02C7"}, {0xA3, "\u0141"}, {0xA5, "\u0104"}, {0xB5, "\u00B5"},
    {0xBC, "\u013D"}, {0xBE, "\u013E"}, {0xC8, "\u010C"}, {0xCC, "\u011A"}, {0xD5, "\u0150"},
    {0xD9, "\u016E"}, {0xDE, "\u0162"}, {0xDF, "\u00DF"}, {0xE3, "\u0103"}, {0xE8, "\u010D"},
    {0xF0, "\u0111"}, {0xF8, "\u0159"}, {0xFB, "\u0171"}, {0xFF, "\u02D9"},
};

TEST(TextCodePage, MapsBytesToTheirCharacters) {
  for (const CodeCase& c : kCodes) {
    const std::string byte(1, static_cast<char>(c.byte));
    // The cast to int makes the message show the code in hex, since an unsigned char would be
    // printed as a character.
    EXPECT_EQ(toUtf8(byte), c.utf8) << std::hex << int(c.byte);
    EXPECT_EQ(fromUtf8(c.utf8), byte) << std::hex << int(c.byte);
  }
}

// Mixes characters of one, two and three UTF-8 bytes, so the decoder must advance by the right
// length each time: 16 code page bytes become 23 in UTF-8 and 16 again.
TEST(TextCodePage, ConvertsMixedText) {
  const std::string cp = "\x8Eluou\x9Fk\xFD k\xF9\xF2 \x80 5";
  EXPECT_EQ(toUtf8(cp), "\u017Dluou\u017Ak\u00FD k\u016F\u0148 \u20AC 5");
  EXPECT_EQ(fromUtf8(toUtf8(cp)), cp);
}

// A well-formed character outside the code page costs one question mark however long it is, while
// in the malformed rows each bad byte gives its own. Decoding resumes at the very next byte, which
// is why the y after 0xC4 survives.
TEST(TextCodePage, UnmappableAndMalformedUtf8BecomesQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* expected;
  };
  const Case cases[] = {
      {"a\u65E5b", "a?b"},            // not in the code page
      {"\U0001F600", "?"},            // four-byte sequence
      {"\xFF", "?"},                  // never a UTF-8 byte
      {"x\xC4", "x?"},                // truncated sequence
      {"\xC4y", "?y"},                // lead byte without continuation
      {"\xC0\xAF", "??"},             // overlong '/'
      {"\xED\xA0\x80", "???"},        // surrogate
      {"\x80", "?"},                  // stray continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(fromUtf8(c.utf8), c.expected) << c.utf8;
}

// Bytes must be compared as unsigned: as a signed char, 0xA0 is -96, below the blank, and would be
// trimmed.
TEST(TextTrim, ControlsRemovesEverythingUpToBlank) {
  EXPECT_EQ(trimControls("\t\r\n x y \x01"), "x y");
  EXPECT_EQ(trimControls(" \t \n"), "");
  EXPECT_EQ(trimControls(""), "");
  // Bytes of the upper half, the no-break space among them, are text.
  EXPECT_EQ(trimControls("\xA0x\xA0"), "\xA0x\xA0");
}

// The tab stops the trimming, so blanks beyond it would stay.
TEST(TextTrim, BlanksLeavesOtherControls) {
  EXPECT_EQ(trimBlanks("  \tx y\t  "), "\tx y\t");
  EXPECT_EQ(trimBlanks("   "), "");
  EXPECT_EQ(trimBlanks(""), "");
  EXPECT_EQ(trimBlanks("x"), "x");
}

struct CaseCase {
  const char* name;
  const char* lowerUtf8;
  const char* upperUtf8;
};

// The plain tests of the same name further down form a separate suite, because the instantiation
// puts the prefix Text/ before this one.
class TextCaseMapping : public testing::TestWithParam<CaseCase> {};

TEST_P(TextCaseMapping, MapsBothWays) {
  const CaseCase& c = GetParam();
  const std::string lower = fromUtf8(c.lowerUtf8), upper = fromUtf8(c.upperUtf8);
  // Fatal, so a letter missing from the code page is reported as a bad table row and not as a
  // wrong case mapping.
  ASSERT_EQ(toUtf8(lower), c.lowerUtf8) << "fixture must be representable";
  EXPECT_EQ(toUtf8(upperCp1250(lower)), c.upperUtf8);
  std::string back;
  for (char ch : upper) back += lowerCp1250(ch);
  EXPECT_EQ(toUtf8(back), c.lowerUtf8);
  EXPECT_TRUE(equalsIgnoreCase(lower, upper));
}

// The rows show that no fixed offset links the cases: ř to Ř is 0xF8 to 0xD8, ž to Ž is 0x9E to
// 0x8E, and ľ to Ľ is 0xBE to 0xBC.
INSTANTIATE_TEST_SUITE_P(
    Text, TextCaseMapping,
    testing::Values(CaseCase{"Ascii", "hello, world 42", "HELLO, WORLD 42"},
                    CaseCase{"Czech", "p\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 "
                                      "\u00FAp\u011Bl \u010F\u00E1belsk\u00E9 \u00F3dy",
                             "P\u0158\u00CDLI\u0160 \u017DLU\u0164OU\u010CK\u00DD K\u016E\u0147 "
                             "\u00DAP\u011AL \u010E\u00C1BELSK\u00C9 \u00D3DY"},
                    CaseCase{"Slovak", "\u013Ead \u00E4 \u00F4 \u013A\u0155",
                             "\u013DAD \u00C4 \u00D4 \u0139\u0154"},
                    CaseCase{"Polish", "za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144",
                             "ZA\u017B\u00D3\u0141\u0106 G\u0118\u015AL\u0104 JA\u0179\u0143"},
                    CaseCase{"Hungarian", "\u0151r \u0171r \u00F6 \u00FC \u00EB",
                             "\u0150R \u0170R \u00D6 \u00DC \u00CB"},
                    CaseCase{"RomanianAndOthers", "\u0103 \u00E2 \u00EE \u015F \u0163 \u00E7 \u0111",
                             "\u0102 \u00C2 \u00CE \u015E \u0162 \u00C7 \u0110"}),
    [](const testing::TestParamInfo<CaseCase>& info) { return std::string(info.param.name); });

// The signs 0xD7 and 0xF7 lie 0x20 apart, just like many letter pairs, so a mapping by range would
// wrongly swap them. The same holds for 0xDF and 0xFF.
TEST(TextCaseMapping, LeavesSignsAndLettersWithoutPartnerAlone) {
  // Sharp s, micro, division and multiplication signs, dot above, section sign, no-break space.
  for (unsigned char b : {0xDF, 0xB5, 0xF7, 0xD7, 0xFF, 0xA7, 0xA0, 0x80}) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(upperCp1250(c), c) << std::hex << int(b);
    EXPECT_EQ(lowerCp1250(c), c) << std::hex << int(b);
  }
}

TEST(TextCaseMapping, IsAPairingOverTheWholeCodePage) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b), u = upperCp1250(c), l = lowerCp1250(c);
    EXPECT_FALSE(u != c && l != c) << std::hex << b << " is both upper and lower case";
    // The guard is needed because a capital is its own upper case, yet lowering it gives another
    // byte: A stays A, then becomes a.
    if (u != c) {
      EXPECT_EQ(lowerCp1250(u), c) << std::hex << b;
    }
    if (l != c) {
      EXPECT_EQ(upperCp1250(l), c) << std::hex << b;
    }
  }
}

// Comparison is byte for byte after folding, so sharp s never expands to SS and a prefix is not
// enough.
TEST(TextCaseMapping, EqualsIgnoreCaseComparesWholeTexts) {
  EXPECT_TRUE(equalsIgnoreCase("", ""));
  EXPECT_TRUE(equalsIgnoreCase("Layer1", "LAYER1"));
  EXPECT_FALSE(equalsIgnoreCase("Layer1", "Layer"));
  EXPECT_FALSE(equalsIgnoreCase("\xDF", "SS"));
  EXPECT_FALSE(equalsIgnoreCase("a", "\xE1"));  // a and a-acute differ
}

// Pairs are taken from the left, so three percent signs give a line break followed by one percent
// sign, not the reverse.
TEST(TextLineBreaks, DoublePercentBecomesCrLf) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},           {"a%%b", "a\r\nb"},        {"%", "%"},
      {"%%%", "\r\n%"},   {"%%%%", "\r\n\r\n"},     {"50% off", "50% off"},
      {"%%x%%", "\r\nx\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandLineBreaks(c.in), c.out) << c.in;
}

// A limit beyond the end returns the whole text.
TEST(TextCut, KeepsAtMostNBytes) {
  EXPECT_EQ(cut("abcdef", 3), "abc");
  EXPECT_EQ(cut("ab", 127), "ab");
}

}  // namespace
}  // namespace vk
