/*
 * Pins the day numbers to dates with known weekdays, checks dayNumber and civilDate against each
 * other over the whole accepted range, and compares today and clockTime with the system's local
 * time. The fixed weekdays matter because the two conversions could share an offset error and
 * still agree with each other.
 */
#include "platform/runtime/dates.h"

#include <gtest/gtest.h>

#include <ctime>

namespace runtime {
namespace {

TEST(Dates, DayZeroIsASunday) {
  EXPECT_EQ(weekday(0), 0);
  CivilDate zero = civilDate(0);
  EXPECT_EQ(zero.year, 1797);
  EXPECT_EQ(zero.month, 12);
  EXPECT_EQ(zero.day, 31);
  EXPECT_EQ(dayNumber(1798, 1, 1), kFirstDay);
}

// The cases include 29 February 2000, 1 March in 1900 and 2100, where it follows 28 February, and
// the last accepted date.
TEST(Dates, WeekdaysOfKnownDates) {
  struct Case {
    int y, m, d;
    const char* weekday;
  } cases[] = {
      {1997, 6, 14, "Saturday"},  {1990, 1, 1, "Monday"},   {2000, 1, 1, "Saturday"},
      {2000, 2, 29, "Tuesday"},   {1970, 1, 1, "Thursday"}, {2024, 7, 4, "Thursday"},
      {2099, 12, 31, "Thursday"}, {2100, 3, 1, "Monday"},   {1900, 3, 1, "Thursday"},
      {9999, 12, 31, "Friday"},
  };
  for (const auto& c : cases) {
    auto day = dayNumber(c.y, c.m, c.d);
    ASSERT_TRUE(day.has_value()) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_STREQ(weekdayName(*day), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(weekday(*day), *day % 7);
  }
}

TEST(Dates, EveryDayConvertsBothWays) {
  int32_t last = *dayNumber(9999, 12, 31);
  // Starting at day 0 gives the first pass a predecessor. Each date must also follow the one
  // before it, since a round trip alone would miss two errors that cancel out.
  CivilDate prev = civilDate(kFirstDay - 1);
  for (int32_t day = kFirstDay; day <= last; ++day) {
    CivilDate c = civilDate(day);
    ASSERT_EQ(dayNumber(c.year, c.month, c.day), day) << c.year << "-" << c.month << "-" << c.day;
    bool nextDay = c.day == prev.day + 1 && c.month == prev.month && c.year == prev.year;
    bool nextMonth = c.day == 1 && ((c.month == prev.month + 1 && c.year == prev.year) ||
                                    (c.month == 1 && prev.month == 12 && c.year == prev.year + 1));
    ASSERT_TRUE(nextDay || nextMonth) << "day " << day;
    prev = c;
  }
}

TEST(Dates, ImpossibleDatesHaveNoNumber) {
  // 1900 is no leap year, being divisible by 100 but not by 400, and 31 December 1797 is refused
  // although civilDate gives it for day 0.
  struct Case {
    int y, m, d;
  } cases[] = {{1997, 2, 29}, {1900, 2, 29}, {2000, 2, 30},  {1997, 4, 31}, {1997, 13, 1},
               {1997, 0, 1},  {1997, 1, 0},  {1797, 12, 31}, {10000, 1, 1}};
  for (const auto& c : cases)
    EXPECT_FALSE(dayNumber(c.y, c.m, c.d).has_value()) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_TRUE(dayNumber(2000, 2, 29).has_value());
}

TEST(Dates, TodayAndTheClockAgreeWithTheSystem) {
  // today and clockTime read the clock separately; an unchanged second around both calls shows
  // that midnight did not fall between them.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // time() reads the coarse clock, which can lag the precise one the runtime reads by a tick;
    // both sides of the comparison therefore read the precise clock.
    auto now = [] {
      struct timespec ts;
      clock_gettime(CLOCK_REALTIME, &ts);
      return ts.tv_sec;
    };
    time_t before = now();
    int32_t day = today();
    int32_t clock = clockTime();
    time_t after = now();
    if (before != after) continue;  // a second boundary passed in between: look again
    struct tm local;
    localtime_r(&before, &local);
    EXPECT_EQ(day, *dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    EXPECT_EQ(weekday(day), local.tm_wday);
    EXPECT_EQ(clock / kTimeUnitsPerSecond, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    EXPECT_GE(clock, 0);
    EXPECT_LT(clock, kTimeUnitsPerDay);
    return;
  }
  FAIL() << "the clock never held still for a second";
}

}  // namespace
}  // namespace runtime
