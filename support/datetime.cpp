#include "support/datetime.h"

#include <cmath>
#include <cstdio>

#include "support/text.h"

namespace vk {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixEpochDay = 25569;  // 1 January 1970 as a day count
// Far beyond any real date, yet small enough for every year to fit an int.
constexpr double kMaxDayCount = 1e9;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorMod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

// Proleptic Gregorian calendar in eras of 400 years starting on 1 March; the result counts days from
// 1 January 1970.
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, DateParts& p) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  p.year = static_cast<int>(yoe + era * 400 + (p.month <= 2));
}

// Before the epoch the day count runs backwards but the fraction still runs forwards through the
// day: -1.25 is 29 December 1899, 06:00.
double fromDaysAndMs(int64_t days, int64_t msOfDay) {
  const double fraction = static_cast<double>(msOfDay) / kMsPerDay;
  const double whole = static_cast<double>(days);
  return days >= 0 ? whole + fraction : whole - fraction;
}

}  // namespace

DateParts decomposeDateTime(double t) {
  DateParts p;
  if (!(std::fabs(t) < kMaxDayCount)) return p;
  const double whole = std::trunc(t);
  int64_t days = static_cast<int64_t>(whole);
  int64_t ms = std::llround(std::fabs(t - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++days;
  }
  civilFromDays(days - kUnixEpochDay, p);
  p.dayOfWeek = static_cast<int>(floorMod(days + 6, 7)) + 1;  // day 0 was a Saturday
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

// Fields outside their ranges carry into the next larger unit, so month 13 is January of the next
// year and day 0 the last day of the previous month.
double composeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const int64_t months = int64_t{year} * 12 + (month - 1);
  const int64_t y = floorDiv(months, 12);
  const int m = static_cast<int>(floorMod(months, 12)) + 1;
  int64_t days = daysFromCivil(y, m, 1) + (int64_t{day} - 1) + kUnixEpochDay;
  const int64_t ms =
      int64_t{hour} * 3600000 + int64_t{minute} * 60000 + int64_t{second} * 1000 + millisecond;
  days += floorDiv(ms, kMsPerDay);
  return fromDaysAndMs(days, floorMod(ms, kMsPerDay));
}

double dateTimeFromUnixMs(int64_t unixMs, int32_t utcOffsetSeconds) {
  // Split before adding the offset so that no sum can overflow.
  int64_t days = floorDiv(unixMs, kMsPerDay);
  const int64_t ms = floorMod(unixMs, kMsPerDay) + int64_t{utcOffsetSeconds} * 1000;
  days += floorDiv(ms, kMsPerDay) + kUnixEpochDay;
  return fromDaysAndMs(days, floorMod(ms, kMsPerDay));
}

std::string formatDateTime(double t) {
  const DateParts p = decomposeDateTime(t);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", p.day, p.month, p.year);
  if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0) {
    n += std::snprintf(buf + n, sizeof buf - n, " %02d:%02d:%02d", p.hour, p.minute, p.second);
  }
  return std::string(buf, n);
}

namespace {

// Positions are 1-based. A position past the end holds no digit, and a '0' is inserted only before a
// character that exists.
bool digitAt(const std::string& s, size_t pos) {
  return pos >= 1 && pos <= s.size() && s[pos - 1] >= '0' && s[pos - 1] <= '9';
}

void insertZeroBefore(std::string& s, size_t pos) {
  if (pos >= 1 && pos <= s.size()) s.insert(pos - 1, 1, '0');
}

void completeDate(std::string& s) {
  if (!digitAt(s, 2)) insertZeroBefore(s, 1);
  if (!digitAt(s, 5)) insertZeroBefore(s, 4);
}

// The time starts after the first blank, or at the start when there is none.
void completeTime(std::string& s) {
  const size_t blank = s.find(' ');
  const size_t b = blank == std::string::npos ? 0 : blank + 1;
  if (!digitAt(s, b + 2)) insertZeroBefore(s, b + 1);
  if (s.size() == b + 4 || !digitAt(s, b + 5)) insertZeroBefore(s, b + 4);
  if (s.size() == b + 7 || (s.size() >= b + 8 && !digitAt(s, b + 8))) insertZeroBefore(s, b + 7);
  while (s.size() == b + 10 || s.size() == b + 11) insertZeroBefore(s, b + 10);
}

}  // namespace

std::string completeDateTime(std::string_view text, std::string_view mode) {
  std::string s(trimControls(text));
  bool date = mode.find('d') != std::string_view::npos;
  if (date && s.size() >= 4) completeDate(s);
  // With a date in front, the time part starts after the first blank; a date alone has none, and
  // completing its year as a time would corrupt it.
  bool time = mode.find('t') != std::string_view::npos && (!date || s.find(' ') != std::string::npos);
  if (time && s.size() >= 3) completeTime(s);
  return s;
}

}  // namespace vk
