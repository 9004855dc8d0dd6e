// Dates as day numbers, and the clock.
//
// A date is a LONG day number. Day 0 is Sunday 31 December 1797, so day 1 is Monday 1 January
// 1798 and the weekday of any day is day % 7 (0 Sunday ... 6 Saturday). Day 0 also stands for
// "no date" in the pictures with b. The calendar is the Gregorian one for every day number;
// the dates the pictures accept run from 1 January 1798 to 31 December 9999.
//
// The clock counts hundredths of a second since midnight (0 ... 8639999), local time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace runtime {

constexpr int32_t kFirstDay = 1;  // 1 January 1798
constexpr int32_t kTimeUnitsPerSecond = 100;
constexpr int32_t kTimeUnitsPerDay = 24 * 60 * 60 * kTimeUnitsPerSecond;

int32_t today();      // the day number of today's local date
int32_t clockTime();  // hundredths of a second since local midnight

struct CivilDate {
  int year;
  int month;  // 1..12
  int day;    // 1..31
};

// Day number of a calendar date; nullopt when the date does not exist (30 February) or lies
// outside 1798-9999.
std::optional<int32_t> dayNumber(int year, int month, int day);
// Calendar date of a day number (any day number, also before day 1).
CivilDate civilDate(int32_t day);

int weekday(int32_t day);              // 0 Sunday ... 6 Saturday, also for negative days
const char* weekdayName(int32_t day);  // "Sunday" ... "Saturday"
const char* monthName(int month);      // "January" ... "December"; "" outside 1..12

}  // namespace runtime
