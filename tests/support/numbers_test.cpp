/*
 * Checks the conversion between text and numbers: truncation to 32 bits, a strict decimal parser,
 * a wider parser for typed entries, a reader that also applies one operator, and the formatter for
 * the way back. Most of it is table driven, with a row struct, a parameterised fixture and one
 * test body per function, so a new case is usually just a new row. Two small helpers, for colour
 * byte order and block comparison, follow at the end.
 */
#include "support/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace vk {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values from 2^31 up to but not including 2^32 wrap as an unsigned word read as signed:
// 3000000000.9 is cut to 3000000000, and minus 4294967296 that is -1294967296. Beyond 2^32 - 1 or
// below -2^31 the result is 0, as for NaN and the infinities.
TEST(NumbersTruncToInt, WrapsTheUnsignedHalfAndZeroesTheRest) {
  struct Case {
    double x;
    int32_t expected;
  };
  // The lowest int is written as -2147483647 - 1 because 2147483648 alone does not fit a 32 bit
  // int.
  const Case cases[] = {
      {2.7, 2},
      {-2.7, -2},
      {2147483647.0, 2147483647},
      {2147483648.0, -2147483647 - 1},
      {3000000000.9, -1294967296},
      {4294967295.0, -1},
      {-2147483648.0, -2147483647 - 1},
      {4294967296.0, 0},
      {-2147483649.0, 0},
      {1e300, 0},
      {kNan, 0},
      {kInf, 0},
      {-kInf, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(truncToInt(c.x), c.expected) << c.x;
}

// The name becomes part of the test name, so GoogleTest needs it unique within its table and made
// of letters, digits or underscores. The value is ignored when ok is false.
struct ParseCase {
  const char* name;
  const char* text;
  bool ok;
  double value;
};

class NumbersParseDecimal : public testing::TestWithParam<ParseCase> {};

TEST_P(NumbersParseDecimal, ReadsOnlyPlainDecimals) {
  const ParseCase& c = GetParam();
  // No row parses to -123, so a stray write on failure shows up.
  double v = -123.0;
  EXPECT_EQ(parseDecimal(c.text, v), c.ok);
  if (c.ok) {
    EXPECT_DOUBLE_EQ(v, c.value);
  } else {
    EXPECT_EQ(v, -123.0) << "a failed parse leaves the output alone";
  }
}

// The grammar is narrower than strtod, which would take leading blanks, "0x10", "inf" and "nan".
// The two range errors differ: "1e-400" succeeds as 0, while "1e400" fails. A hex suffix is
// refused here although parseNumber accepts it.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumbersParseDecimal,
    testing::Values(ParseCase{"Integer", "42", true, 42}, ParseCase{"Negative", "-1.5", true, -1.5},
                    ParseCase{"LeadingPlus", "+2", true, 2}, ParseCase{"NoIntegerPart", ".5", true, 0.5},
                    ParseCase{"NoFraction", "5.", true, 5}, ParseCase{"Exponent", "1e3", true, 1000},
                    ParseCase{"NegativeExponent", "1E-3", true, 0.001},
                    ParseCase{"SignedBoth", "-2.5e+2", true, -250}, ParseCase{"LeadingZeros", "007", true, 7},
                    ParseCase{"UnderflowIsZero", "1e-400", true, 0},
                    ParseCase{"LongMantissa", "0.1000000000000000000000000000001", true, 0.1},
                    ParseCase{"Empty", "", false, 0}, ParseCase{"SignOnly", "-", false, 0},
                    ParseCase{"PointOnly", ".", false, 0}, ParseCase{"SignAndPoint", "+.", false, 0},
                    ParseCase{"ExponentOnly", "e5", false, 0}, ParseCase{"NoExponentDigits", "1e", false, 0},
                    ParseCase{"NoExponentDigitsAfterSign", "1e+", false, 0},
                    ParseCase{"LeadingBlank", " 1", false, 0}, ParseCase{"TrailingBlank", "1 ", false, 0},
                    ParseCase{"TwoPoints", "1.2.3", false, 0}, ParseCase{"CStyleHex", "0x10", false, 0},
                    ParseCase{"TrailingHex", "1AH", false, 0}, ParseCase{"Infinity", "inf", false, 0},
                    ParseCase{"NotANumber", "nan", false, 0}, ParseCase{"Overflow", "1e400", false, 0},
                    ParseCase{"DecimalComma", "1,5", false, 0}, ParseCase{"DoubleSign", "--1", false, 0},
                    ParseCase{"FractionalExponent", "1e2.5", false, 0}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(NumbersParseDecimal, KeepsTheSignOfZero) {
  double v = 0;
  ASSERT_TRUE(parseDecimal("-0", v));
  // -0.0 == 0.0 is true, so signbit is needed to see the difference. The sign matters for entries
  // such as "-0:6", which must give -0.5.
  EXPECT_TRUE(std::signbit(v));
}

// Shared by the next two tables. The divisor says how many sub-units make one unit, with 0
// refusing the colon form; the rows accept degrees.minutes.seconds with angleUnit 0 and refuse it
// with 1.
struct NumberCase {
  const char* name;
  const char* text;
  int32_t divisor;
  int32_t angleUnit;
  bool ok;
  double value;
};

std::string numberCaseName(const testing::TestParamInfo<NumberCase>& info) { return info.param.name; }

class NumbersParseNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(NumbersParseNumber, ReadsTypedNumbers) {
  const NumberCase& c = GetParam();
  double v = -123.0;
  EXPECT_EQ(parseNumber(c.text, {c.divisor, c.angleUnit}, v), c.ok);
  if (c.ok) {
    EXPECT_DOUBLE_EQ(v, c.value);
  }
}

// The sign of the first part governs the whole value: "-3:6" with divisor 12 is -(3 + 6/12) =
// -3.5, and the sign in "3:-6" is dropped. Two full stops mean degrees, so "-10.30.36" is -(10 +
// 30/60 + 36/3600) = -10.51, but "10.30" with one stop stays decimal. Hex needs the H suffix,
// takes no sign and stops at sixteen digits.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumbersParseNumber,
    testing::Values(
        NumberCase{"Decimal", "12.5", 0, 0, true, 12.5},
        NumberCase{"TrimsBlanksAndControls", " \t5\r\n", 0, 0, true, 5},
        NumberCase{"HexUpper", "1AH", 0, 0, true, 26}, NumberCase{"HexLowerSuffix", "ffh", 0, 0, true, 255},
        NumberCase{"HexSixteenDigits", "FFFFFFFFFFFFFFFFH", 0, 0, true, 18446744073709551615.0},
        NumberCase{"HexSeventeenDigits", "1FFFFFFFFFFFFFFFFH", 0, 0, false, 0},
        NumberCase{"HexNoDigits", "H", 0, 0, false, 0}, NumberCase{"HexBadDigit", "1GH", 0, 0, false, 0},
        NumberCase{"HexSigned", "-1AH", 0, 0, false, 0},
        NumberCase{"FeetInches", "3:6", 12, 0, true, 3.5},
        NumberCase{"FeetInchesNegative", "-3:6", 12, 0, true, -3.5},
        NumberCase{"FeetInchesNegativeZero", "-0:6", 12, 0, true, -0.5},
        NumberCase{"FeetInchesSubUnitSignIgnored", "3:-6", 12, 0, true, 3.5},
        NumberCase{"FeetInchesBlanksAroundParts", "3 : 6", 12, 0, true, 3.5},
        NumberCase{"SubUnitsNeedDivisor", "3:6", 0, 0, false, 0},
        NumberCase{"SubUnitsTwoColons", "1:2:3", 12, 0, false, 0},
        NumberCase{"SubUnitsEmptyPart", "3:", 12, 0, false, 0},
        NumberCase{"DegreesMinutesSeconds", "10.30.0", 0, 0, true, 10.5},
        NumberCase{"DegreesMinutesSecondsNegative", "-10.30.36", 0, 0, true, -10.51},
        NumberCase{"DegreesNegativeZero", "-0.30.0", 0, 0, true, -0.5},
        NumberCase{"DmsNeedsAngleUnitZero", "10.30.0", 0, 1, false, 0},
        NumberCase{"DmsThreeStops", "1.2.3.4", 0, 0, false, 0},
        NumberCase{"DmsEmptyPart", "10..0", 0, 0, false, 0},
        NumberCase{"OneStopIsDecimal", "10.30", 0, 1, true, 10.3}, NumberCase{"Empty", "", 0, 0, false, 0},
        NumberCase{"Blank", "   ", 0, 0, false, 0}, NumberCase{"Word", "abc", 12, 0, false, 0}),
    numberCaseName);

class NumbersReadNumberFromText : public testing::TestWithParam<NumberCase> {};

TEST_P(NumbersReadNumberFromText, AppliesOneOperator) {
  const NumberCase& c = GetParam();
  double v = -123.0;
  EXPECT_EQ(readNumberFromText(c.text, {c.divisor, c.angleUnit}, v), c.ok);
  if (c.ok) {
    EXPECT_DOUBLE_EQ(v, c.value);
  } else {
    EXPECT_EQ(v, -123.0);
  }
}

// The text splits at the first sign that can be an operator. A leading sign, the minus in "1e-5"
// and one after another letter as in "2x-1" do not count, but a sign after a hex H does. So "3--2"
// becomes 3 - (-2) = 5, and "1 + 2 + 3" fails because "2 + 3" is not a number. Results beyond 1e38
// in magnitude are refused, as is division by zero.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumbersReadNumberFromText,
    testing::Values(
        NumberCase{"Plain", "7", 0, 0, true, 7}, NumberCase{"Sum", "2+3", 0, 0, true, 5},
        NumberCase{"ProductWithBlanks", "2 * 3", 0, 0, true, 6},
        NumberCase{"Difference", "7-10", 0, 0, true, -3}, NumberCase{"Quotient", "1/4", 0, 0, true, 0.25},
        NumberCase{"AfterFullStop", "2./4", 0, 0, true, 0.5}, NumberCase{"HexLeft", "1AH+1", 0, 0, true, 27},
        NumberCase{"HexLowerLeft", "1ah*2", 0, 0, true, 52}, NumberCase{"HexBoth", "1H-1H", 0, 0, true, 0},
        NumberCase{"ExponentIsNoOperator", "1e-5", 0, 0, true, 1e-5},
        NumberCase{"ExponentThenOperator", "1e-5+1", 0, 0, true, 1.00001},
        NumberCase{"LeadingSignIsNoOperator", "-2*3", 0, 0, true, -6},
        NumberCase{"SignedRightSide", "3*-2", 0, 0, true, -6},
        NumberCase{"FirstMinusSplits", "3--2", 0, 0, true, 5},
        NumberCase{"TrimmedBeforeScanning", "  -5 + 3 ", 0, 0, true, -2},
        NumberCase{"SubUnitsOnOneSide", "3:6+1", 12, 0, true, 4.5},
        NumberCase{"DmsOnOneSide", "10.30.0+1", 0, 0, true, 11.5},
        NumberCase{"DivisionByZero", "1/0", 0, 0, false, 0},
        NumberCase{"LimitIsInclusive", "1e38", 0, 0, true, 1e38},
        NumberCase{"PlainBeyondLimit", "-1e39", 0, 0, false, 0},
        NumberCase{"ResultBeyondLimit", "1e38*10", 0, 0, false, 0},
        NumberCase{"InfiniteProduct", "1e300*1e300", 0, 0, false, 0},
        NumberCase{"OnlyOneOperator", "1 + 2 + 3", 0, 0, false, 0},
        NumberCase{"WordRight", "2+x", 0, 0, false, 0},
        NumberCase{"OperatorAfterLetterDoesNotSplit", "2x-1", 0, 0, false, 0},
        NumberCase{"MissingRight", "2+", 0, 0, false, 0}, NumberCase{"Empty", "", 0, 0, false, 0}),
    numberCaseName);

// A negative format selects the general form. Otherwise it packs width * 256 + decimals, so 2 *
// 256 + 3 means at least 2 characters and 3 decimals.
struct FormatCase {
  const char* name;
  double x;
  int32_t format;
  const char* expected;
};

class NumbersFormatNumber : public testing::TestWithParam<FormatCase> {};

TEST_P(NumbersFormatNumber, Writes) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(formatNumber(c.x, c.format), c.expected);
}

// The general form keeps 15 significant digits and switches to an exponent from 1E15 upwards and
// below 1e-5. The choice follows rounding: 999999999999999.9 rounds up to 1E15 first. Exact ties
// go away from zero, so 123456789012344.5 ends in 5, where round-half-even would give 4.
INSTANTIATE_TEST_SUITE_P(
    NumbersGeneral, NumbersFormatNumber,
    testing::Values(
        FormatCase{"Zero", 0.0, -1, "0"}, FormatCase{"NegativeZero", -0.0, -1, "0"},
        FormatCase{"One", 1.0, -1, "1"}, FormatCase{"Negative", -2.5, -1, "-2.5"},
        FormatCase{"RoundsAwayBinaryNoise", 0.1 + 0.2, -1, "0.3"},
        FormatCase{"Third", 1.0 / 3, -1, "0.333333333333333"},
        FormatCase{"TwoThirds", 2.0 / 3, -1, "0.666666666666667"},
        FormatCase{"FifteenDigitInteger", 123456789012345.0, -1, "123456789012345"},
        FormatCase{"RoundsUpIntoExponentForm", 999999999999999.9, -1, "1E15"},
        FormatCase{"HalfwayAwayFromZero", 123456789012344.5, -1, "123456789012345"},
        FormatCase{"NegativeHalfway", -123456789012344.5, -1, "-123456789012345"},
        FormatCase{"HalfwayInExponentForm", 1234567890123445.0, -1, "1.23456789012345E15"},
        FormatCase{"ExponentFifteen", 1e15, -1, "1E15"}, FormatCase{"Large", 1e20, -1, "1E20"},
        FormatCase{"LargeNegative", -2.5e100, -1, "-2.5E100"},
        FormatCase{"SmallestFixed", 1e-5, -1, "0.00001"},
        FormatCase{"SmallFixedDigits", 0.000012345, -1, "0.000012345"},
        FormatCase{"BelowFixed", 1.5e-6, -1, "1.5E-6"},
        FormatCase{"Largest", std::numeric_limits<double>::max(), -1, "1.79769313486232E308"},
        FormatCase{"Denormal", std::numeric_limits<double>::denorm_min(), -1, "4.94065645841247E-324"},
        FormatCase{"NotANumber", kNan, -1, "NAN"}, FormatCase{"Infinite", kInf, -1, "INF"},
        FormatCase{"NegativeInfinite", -kInf, -1, "-INF"}, FormatCase{"AnyNegativeFormat", 1234.5, -7, "1234.5"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Rounding works on the exact binary value: 0.125 is a true tie and gives 0.13, but 1.005 is
// stored slightly below and gives 1.00. A result that rounds to zero loses its minus sign. Case
// names such as Zero recur from the table above, and the separate prefix keeps the tests distinct.
INSTANTIATE_TEST_SUITE_P(
    NumbersFixed, NumbersFormatNumber,
    testing::Values(
        FormatCase{"WidthIsAMinimum", 2.5, 2 * 256 + 3, "2.500"},
        FormatCase{"RightAligned", 12.345, 10 * 256 + 1, "      12.3"},
        FormatCase{"NegativeRightAligned", -7.0, 5 * 256, "   -7"},
        FormatCase{"NoDecimals", 123456.0, 2 * 256, "123456"}, FormatCase{"Zero", 0.0, 2, "0.00"},
        FormatCase{"HalfwayAwayFromZero", 0.125, 2, "0.13"},
        FormatCase{"RoundsTheExactValue", 1.005, 2, "1.00"},
        FormatCase{"HalfAwayFromZero", -2.5, 0, "-3"}, FormatCase{"CarryIntoNewDigit", 9.9996, 3, "10.000"},
        FormatCase{"RoundsToZeroWithoutSign", -0.001, 2, "0.00"},
        FormatCase{"RoundsUpFromBelowFirstDecimal", 0.0006, 3, "0.001"},
        FormatCase{"Large", 1e20, 2, "100000000000000000000.00"},
        FormatCase{"ExactDigits", 0.1, 20, "0.10000000000000000555"},
        FormatCase{"NotANumber", kNan, 5 * 256 + 2, "  NAN"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(NumbersFormatNumber, HandlesTheWidestFixedFormats) {
  const std::string s = formatNumber(-std::numeric_limits<double>::max(), 255);
  // Format 255 is width 0 with 255 decimals: one sign, 309 integer digits, the point and the
  // decimals.
  ASSERT_EQ(s.size(), 1 + 309 + 1 + 255u);
  EXPECT_EQ(s.substr(0, 18), "-17976931348623157");
  EXPECT_EQ(formatNumber(1.0, 300 * 256).size(), 300u);
}

TEST(NumbersFormatNumber, GeneralFormRoundTripsFifteenDigits) {
  // The last two values are written with an exponent, so the parser must also read the formatter's
  // capital E.
  const double values[] = {3.14159265358979, -0.000123456789012345, 98765.4321, 1.23456789012345e-7,
                           6.02214076e23};
  for (double x : values) {
    double back = 0;
    ASSERT_TRUE(parseDecimal(formatNumber(x), back)) << formatNumber(x);
    EXPECT_NEAR(back, x, std::fabs(x) * 1e-14) << formatNumber(x);
  }
}

TEST(NumbersFormatNumber, IgnoresTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const std::string general = formatNumber(2.5), fixed = formatNumber(2.5, 2);
  double v = 0;
  const bool parsed = parseDecimal("2.5", v);
  // The locale is global to the process, so it goes back before any check runs and later tests are
  // unaffected.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(general, "2.5");
  EXPECT_EQ(fixed, "2.50");
  EXPECT_TRUE(parsed);
  EXPECT_EQ(v, 2.5);
}

}  // namespace
}  // namespace vk

namespace vk {
namespace {

TEST(NumbersColourOrder, ExchangesRedAndBlueOnlyForSettingOne) {
  // The outer two of the three low bytes change places, 12 and 56, while 34 and the top byte stay.
  EXPECT_EQ(colourInOrder(0x00123456u, 1), 0x00563412u);
  EXPECT_EQ(colourInOrder(0x80123456u, 1), 0x80563412u);
  EXPECT_EQ(colourInOrder(0x00123456u, 0), 0x00123456u);
  EXPECT_EQ(colourInOrder(0x00123456u, 2), 0x00123456u);
}

TEST(NumbersBlocks, EqualOnlyWithSameLengthAndBytes) {
  const uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 3}, c[] = {1, 2, 4};
  EXPECT_TRUE(sameBlock(a, b));
  EXPECT_FALSE(sameBlock(a, c));
  // The two bytes agree with the start of b, so the length alone makes the blocks differ.
  EXPECT_FALSE(sameBlock(std::span(a, 2), b));
}

}  // namespace
}  // namespace vk
