/*
 * Checks the arithmetic between calendar dates and a day count held in a double, where day 0 is 30
 * December 1899 and the fraction is the time of day. One table of dates is run in both directions,
 * through decomposeDateTime and composeDateTime, and single tests cover rounding, carrying and
 * unusable values. The conversion from Unix milliseconds, the formatted text and the zero padding
 * of typed dates follow. For negative counts the fraction still runs forward from midnight, so
 * -1.25 is 06:00 on day -1, and several tests depend on that.
 */
#include "support/datetime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vk {
namespace {

// A double, so that dividing milliseconds by it gives a fraction of a day and not an integer zero.
constexpr double kMsPerDay = 86400000.0;

// One moment as a day count and as its parts. dayOfWeek runs from 1 for Sunday to 7 for Saturday.
struct DateCase {
  const char* name;
  double t;
  int year, month, day, dayOfWeek, hour, minute, second, millisecond;
};

// The instantiation puts the prefix DateTime/ before the suite name, which keeps these tests apart
// from the plain TESTs that use the same suite name.
class DateTimeCalendar : public testing::TestWithParam<DateCase> {};

TEST_P(DateTimeCalendar, Decomposes) {
  const DateCase& c = GetParam();
  const DateParts p = decomposeDateTime(c.t);
  EXPECT_EQ(p.year, c.year);
  EXPECT_EQ(p.month, c.month);
  EXPECT_EQ(p.day, c.day);
  EXPECT_EQ(p.dayOfWeek, c.dayOfWeek);
  EXPECT_EQ(p.hour, c.hour);
  EXPECT_EQ(p.minute, c.minute);
  EXPECT_EQ(p.second, c.second);
  EXPECT_EQ(p.millisecond, c.millisecond);
}

TEST_P(DateTimeCalendar, ComposesBack) {
  const DateCase& c = GetParam();
  // The tolerance is a hundredth of a millisecond expressed in days. Most times of day have no
  // exact binary fraction, so an exact comparison could fail on the last bits.
  EXPECT_NEAR(composeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond), c.t,
              0.01 / kMsPerDay);
}

// Day 60 is 28 February and day 61 is 1 March, because 1900 was no leap year. In the row with
// milliseconds, 49530 seconds are 13 hours, 45 minutes and 30 seconds, and the added 0.25 gives
// 250 ms. The count -2.75 means day -2 at 18:00, not a quarter of a day after day -3.
INSTANTIATE_TEST_SUITE_P(
    DateTime, DateTimeCalendar,
    testing::Values(DateCase{"Epoch", 0, 1899, 12, 30, 7, 0, 0, 0, 0},
                    DateCase{"DayOne", 1, 1899, 12, 31, 1, 0, 0, 0, 0},
                    DateCase{"Year1900", 2, 1900, 1, 1, 2, 0, 0, 0, 0},
                    DateCase{"NoLeapDay1900", 60, 1900, 2, 28, 4, 0, 0, 0, 0},
                    DateCase{"March1900", 61, 1900, 3, 1, 5, 0, 0, 0, 0},
                    DateCase{"Year2000", 36526, 2000, 1, 1, 7, 0, 0, 0, 0},
                    DateCase{"LeapDay2000", 36585, 2000, 2, 29, 3, 0, 0, 0, 0},
                    DateCase{"Recent", 45000.75, 2023, 3, 15, 4, 18, 0, 0, 0},
                    DateCase{"WithMilliseconds", 45351 + (49530 + 0.25) / 86400.0, 2024, 2, 29, 5, 13, 45, 30, 250},
                    DateCase{"LastDay", 2958465, 9999, 12, 31, 6, 0, 0, 0, 0},
                    DateCase{"FirstDay", -693593, 1, 1, 1, 2, 0, 0, 0, 0},
                    // Before the epoch the fraction is still the time of day.
                    DateCase{"NegativeWithTime", -1.25, 1899, 12, 29, 6, 6, 0, 0, 0},
                    DateCase{"NegativeDays", -2.75, 1899, 12, 28, 5, 18, 0, 0, 0}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// With a whole part of zero the sign has nothing to act on: -0.5 and 0.5 are both noon on day 0.
TEST(DateTimeCalendar, NoonOfTheEpochIsTheSameWithEitherSign) {
  const DateParts neg = decomposeDateTime(-0.5), pos = decomposeDateTime(0.5);
  EXPECT_EQ(neg.day, 30);
  EXPECT_EQ(neg.hour, 12);
  EXPECT_EQ(pos.day, 30);
  EXPECT_EQ(pos.hour, 12);
}

TEST(DateTimeCalendar, RoundsToTheNearestMillisecond) {
  DateParts p = decomposeDateTime(36526 + 1234.4 / kMsPerDay);
  EXPECT_EQ(p.second, 1);
  EXPECT_EQ(p.millisecond, 234);
  p = decomposeDateTime(36526 + 1234.6 / kMsPerDay);
  EXPECT_EQ(p.millisecond, 235);
  // Rounding up at the end of a day has to carry into the date, or the result would be hour 24 of
  // 1 January.
  p = decomposeDateTime(36526 + (kMsPerDay - 0.4) / kMsPerDay);  // 23:59:59.9996
  EXPECT_EQ(p.day, 2);
  EXPECT_EQ(p.hour, 0);
  EXPECT_EQ(p.millisecond, 0);
  // The whole part is -1, the 29th, and its time rounds up to a full day. The carry must go
  // forward to the 30th although the count is negative.
  p = decomposeDateTime(-1 - (kMsPerDay - 0.4) / kMsPerDay);  // 29 Dec 1899 23:59:59.9996
  EXPECT_EQ(p.day, 30);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.hour, 0);
}

TEST(DateTimeCalendar, UnusableDayCountsGiveTheEpoch) {
  // Converting any of these values to an integer type is undefined behaviour in C++, so they have
  // to be caught before the day number is taken.
  for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
    const DateParts p = decomposeDateTime(t);
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 30);
  }
}

// Month 13 of 1999 is January 2000, day 0 of March 2000 is 29 February, and hour 24 is the next
// midnight. Minus 43200000 ms goes back twelve hours, to noon of the day before.
TEST(DateTimeCalendar, ComposeCarriesFieldsOutOfRange) {
  EXPECT_DOUBLE_EQ(composeDateTime(1999, 13, 1, 0, 0, 0, 0), 36526);
  EXPECT_DOUBLE_EQ(composeDateTime(2000, 3, 0, 0, 0, 0, 0), 36585);
  EXPECT_DOUBLE_EQ(composeDateTime(1999, 12, 31, 24, 0, 0, 0), 36526);
  EXPECT_DOUBLE_EQ(composeDateTime(2000, 1, 1, 0, 0, 0, -43200000), 36525.5);
  // Six hours before day 0 is written as -1.75, day -1 plus three quarters, and not as -0.25.
  EXPECT_DOUBLE_EQ(composeDateTime(1899, 12, 29, 18, 0, 0, 0), -1.75);
}

TEST(DateTimeUnix, AppliesTheLocalOffset) {
  // Day 25569 is 1 January 1970. The offset is in seconds and is added, so -3600 gives 23:00 on
  // the day before.
  EXPECT_DOUBLE_EQ(dateTimeFromUnixMs(0, 0), 25569);
  EXPECT_DOUBLE_EQ(dateTimeFromUnixMs(0, 3600), 25569 + 1.0 / 24);
  EXPECT_DOUBLE_EQ(dateTimeFromUnixMs(0, -3600), 25568 + 23.0 / 24);
  const DateParts p = decomposeDateTime(dateTimeFromUnixMs(1709214330250, 0));
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.millisecond, 250);
  // Plain division gives -25569.75 days, and adding 25569 leaves -0.75, which would read as 18:00
  // on the 30th. The fraction has to be turned round for moments before day 0.
  EXPECT_DOUBLE_EQ(dateTimeFromUnixMs(-2209226400000, 0), -1.25) << "29 Dec 1899 06:00";
}

TEST(DateTimeUnix, ExtremesDoNotOverflow) {
  // Adding the offset of 14 hours to the largest 64-bit value in integers would overflow, and
  // likewise at the other end. The bounds only check that sign and magnitude survive.
  const double late = dateTimeFromUnixMs(std::numeric_limits<int64_t>::max(), 50400);
  const double early = dateTimeFromUnixMs(std::numeric_limits<int64_t>::min(), -50400);
  EXPECT_GT(late, 1e8);
  EXPECT_LT(early, -1e8);
}

TEST(DateTimeFormat, ShortDateAndTime) {
  EXPECT_EQ(formatDateTime(36526), "01.01.2000");
  EXPECT_EQ(formatDateTime(36526.5), "01.01.2000 12:00:00");
  EXPECT_EQ(formatDateTime(45351 + (49530 + 0.25) / 86400.0), "29.02.2024 13:45:30");
  // The time is left out only at midnight exactly, to the millisecond. Half a second later it is
  // shown, with the seconds cut and not rounded up.
  EXPECT_EQ(formatDateTime(36526 + 500 / kMsPerDay), "01.01.2000 00:00:00") << "not exactly midnight";
  EXPECT_EQ(formatDateTime(-1.25), "29.12.1899 06:00:00");
  EXPECT_EQ(formatDateTime(0.9999999999), "31.12.1899") << "rounds up to the next midnight";
}

// One typed text with the expected result. In mode, "d" pads the date and "t" the time; a mode
// with neither letter only trims.
struct CompletionCase {
  const char* name;
  const char* text;
  const char* mode;
  const char* expected;
};

class DateTimeCompletion : public testing::TestWithParam<CompletionCase> {};

TEST_P(DateTimeCompletion, InsertsLeadingZeros) {
  const CompletionCase& c = GetParam();
  EXPECT_EQ(completeDateTime(c.text, c.mode), c.expected);
}

// Milliseconds are padded on the left like the other fields, so ".12" becomes ".012" and counts as
// 12 ms, not as a decimal fraction. Texts that are too short stay as they are: "1.2" is kept while
// "12.3" is completed, and a lone "12" is kept while the "3" after a date becomes "03".
INSTANTIATE_TEST_SUITE_P(
    DateTime, DateTimeCompletion,
    testing::Values(CompletionCase{"Month", "12.3.1999", "d", "12.03.1999"},
                    CompletionCase{"DayAndMonth", "1.2.2000", "d", "01.02.2000"},
                    CompletionCase{"Complete", "24.12.2021", "d", "24.12.2021"},
                    CompletionCase{"ShortMonthAtEnd", "12.3", "d", "12.03"},
                    CompletionCase{"TooShortDate", "1.2", "d", "1.2"},
                    CompletionCase{"Trimmed", "  1.2.2000\t", "d", "01.02.2000"},
                    CompletionCase{"HoursMinutes", "7:5", "t", "07:05"},
                    CompletionCase{"Seconds", "3:4:5", "t", "03:04:05"},
                    CompletionCase{"Milliseconds", "3:4:5.12", "t", "03:04:05.012"},
                    CompletionCase{"CompleteTime", "12:30:15.123", "t", "12:30:15.123"},
                    CompletionCase{"TooShortTime", "12", "t", "12"},
                    CompletionCase{"HoursOnlyAfterDate", "01.02.2000 3", "t", "01.02.2000 03"},
                    CompletionCase{"Both", "1.2.2000 3:4:5.6", "dt", "01.02.2000 03:04:05.006"},
                    CompletionCase{"BothShortTime", "1.2.2000 7:5", "dt", "01.02.2000 07:05"},
                    CompletionCase{"TimeModeLeavesDate", "1.2.2000 7:5", "t", "1.2.2000 07:05"},
                    CompletionCase{"BothWithoutTime", "1.2.2000", "dt", "01.02.2000"},
                    CompletionCase{"NeitherMode", " 1.2 ", "x", "1.2"},
                    CompletionCase{"Empty", "", "dt", ""}),
    [](const testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vk
