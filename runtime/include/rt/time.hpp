#pragma once
// Clocks and calendar dates. A date-time is a number of days since
// 1899-12-30 00:00 with the time of day as its fraction (1.5 is 1899-12-31
// 12:00). The date functions work in the local time zone or in UTC.
#include <cstdint>

namespace rt {

// Milliseconds / microseconds since the program started (monotonic).
int64_t current_time();
int64_t get_timer();

enum Timezone : int { timezone_local = 0, timezone_utc = 1 };

Timezone date_get_timezone();
void date_set_timezone(Timezone tz);

// Now, as a date-time in the current time zone (to the millisecond).
double date_current_datetime();
// Raises for a month outside 1..12, a day outside the month, or a time of day
// outside 0:00:00..23:59:59.
double date_create_datetime(int year, int month, int day, int hour, int minute, int second);
// Fields of a date-time (the value is not converted between time zones).
int date_get_year(double dt);
int date_get_month(double dt);
int date_get_day(double dt);
int date_get_hour(double dt);
int date_get_minute(double dt);
int date_get_second(double dt);

}  // namespace rt
