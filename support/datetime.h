// Date-times are day counts from 30 December 1899 with the time of day as the fraction.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int dayOfWeek = 7;  // 1 = Sunday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

DateParts decomposeDateTime(double t);
double composeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
// Local date-time from a Unix time in milliseconds and the local offset from UTC in seconds.
double dateTimeFromUnixMs(int64_t unixMs, int32_t utcOffsetSeconds);
// The short date and time form used by the text function day: "dd.mm.yyyy hh:mm:ss"
// (the time part is left out when it is exactly midnight).
std::string formatDateTime(double t);

// Date and time completion with leading zeros; mode is the mode word ("d", "t" or "dt").
std::string completeDateTime(std::string_view text, std::string_view mode);

}  // namespace vk
