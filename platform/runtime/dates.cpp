/*
 * Converts dates with integer arithmetic in years that begin on 1 March, so that the leap day
 * comes last in its year. daysFromCivil counts from 1970 and kDayZero shifts that count to day 0;
 * civilDate is the inverse. today and clockTime each read the local time anew through localNow.
 */
#include "platform/runtime/dates.h"

#include <sys/time.h>
#include <ctime>

namespace runtime {
namespace {

// Days from 1 January 1970 to a Gregorian date (proleptic), for any year.
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February belong to the year before: 29 February 2000 becomes day 365 of year 1999,
  // counted from 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0, 31, 61, 92 and so
  // on.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Day 0 is Sunday 31 December 1797.
constexpr int64_t kDayZero = daysFromCivil(1797, 12, 31);
static_assert((daysFromCivil(1970, 1, 1) - kDayZero) % 7 == 4, "1 January 1970 was a Thursday");

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

struct tm localNow(int32_t* hundredths) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  struct tm local;
  localtime_r(&t, &local);
  if (hundredths) *hundredths = static_cast<int32_t>(tv.tv_usec / 10000);
  return local;
}

}  // namespace

std::optional<int32_t> dayNumber(int year, int month, int day) {
  // The month is checked before daysInMonth runs, because that uses it as an array index.
  if (year < 1798 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    return std::nullopt;
  return static_cast<int32_t>(
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDayZero);
}

CivilDate civilDate(int32_t dayNo) {
  int64_t z = int64_t{dayNo} + kDayZero + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing: the last day of an era, 146096, gives (146096 - 100 +
  // 4 - 1) / 365 = 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  return CivilDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

int weekday(int32_t day) {
  // The remainder keeps the sign of day, so day -1 gives -1 and becomes 6, a Saturday.
  int w = day % 7;
  return w < 0 ? w + 7 : w;
}

const char* weekdayName(int32_t day) {
  static const char* const kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
  return kNames[weekday(day)];
}

const char* monthName(int month) {
  static const char* const kNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

int32_t today() {
  struct tm local = localNow(nullptr);
  return static_cast<int32_t>(daysFromCivil(local.tm_year + 1900,
                                            static_cast<unsigned>(local.tm_mon + 1),
                                            static_cast<unsigned>(local.tm_mday)) -
                              kDayZero);
}

int32_t clockTime() {
  int32_t hundredths = 0;
  struct tm local = localNow(&hundredths);
  // A leap second, reported as 60, counts as 59 so that 23:59:60 stays below kTimeUnitsPerDay.
  int32_t seconds =
      local.tm_hour * 3600 + local.tm_min * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
  return seconds * kTimeUnitsPerSecond + hundredths;
}

}  // namespace runtime
