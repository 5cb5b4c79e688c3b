/*
 * Elapsed-time counters and calendar dates. A date-time is a double counting days from 1899-12-30,
 * with the time of day as its fraction. Creation checks the fields and goes through
 * days_from_civil; the getters go back through split and civil_from_days. The timezone setting
 * matters only when the current time is read, since the getters convert nothing.
 */
#include "rt/time.hpp"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "rt/error.hpp"

namespace rt {
namespace {

using Clock = std::chrono::steady_clock;
// Set during start-up; both counters measure from here on a steady clock, so changes to the wall
// clock do not move them.
const Clock::time_point kStart = Clock::now();

Timezone g_timezone = timezone_local;

constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year.
  y -= m <= 2;
  // Division truncates towards zero, so the shift by 399 makes it round down: year -1 falls in era
  // -1.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Months run from March as 0, and the formula gives the days before each: for April (153 + 2) /
  // 5 = 31.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t y, m, d;
};

Civil civil_from_days(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes the leap days back out of the day count, so that dividing by 365 gives the year within
  // the era.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp + (mp < 10 ? 3 : -9);
  return {y + (m <= 2), m, d};
}

const int64_t kEpoch = days_from_civil(1899, 12, 30);

struct Parts {
  Civil date;
  int64_t ms_of_day;
};

Parts split(double dt) {
  // The bound keeps the milliseconds below 2^53, where a double still holds whole numbers exactly.
  if (!std::isfinite(dt) || std::fabs(dt) > 1e8) raise("date: not a date-time");
  // Rounding to milliseconds absorbs fraction errors that could otherwise show a time one second
  // early.
  auto total = static_cast<int64_t>(std::llround(dt * kMsPerDay));
  // Rounds down so that the time of day is never negative: -0.25 gives day -1 and 18:00, on
  // 1899-12-29.
  int64_t days = total >= 0 ? total / kMsPerDay : -((-total + kMsPerDay - 1) / kMsPerDay);
  return {civil_from_days(days + kEpoch), total - days * kMsPerDay};
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

int64_t current_time() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count();
}

int64_t get_timer() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kStart).count(); }

Timezone date_get_timezone() { return g_timezone; }
void date_set_timezone(Timezone tz) { g_timezone = tz == timezone_utc ? timezone_utc : timezone_local; }

double date_create_datetime(int year, int month, int day, int hour, int minute, int second) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) raise("date_create_datetime: month " + std::to_string(month) + " outside 1..12");
  int last = kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  if (day < 1 || day > last) raise("date_create_datetime: day " + std::to_string(day) + " outside the month");
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    raise("date_create_datetime: time of day out of range");
  double days = static_cast<double>(days_from_civil(year, month, day) - kEpoch);
  return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double date_current_datetime() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Rounds down before 1970 too, so the milliseconds left over stay within 0 to 999.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  if (g_timezone == timezone_utc)
    ::gmtime_r(&secs, &tm);
  else
    ::localtime_r(&secs, &tm);
  // A leap second can be reported as 60, which date_create_datetime would refuse.
  double dt = date_create_datetime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
  return dt + static_cast<double>(ms - static_cast<int64_t>(secs) * 1000) / kMsPerDay;
}

int date_get_year(double dt) { return static_cast<int>(split(dt).date.y); }
int date_get_month(double dt) { return static_cast<int>(split(dt).date.m); }
int date_get_day(double dt) { return static_cast<int>(split(dt).date.d); }
int date_get_hour(double dt) { return static_cast<int>(split(dt).ms_of_day / 3600000); }
int date_get_minute(double dt) { return static_cast<int>(split(dt).ms_of_day / 60000 % 60); }
int date_get_second(double dt) { return static_cast<int>(split(dt).ms_of_day / 1000 % 60); }

}  // namespace rt
