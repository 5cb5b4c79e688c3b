/*
 * Checks dates, clocks and the debug message hook against fixed values and the system clock. Dates
 * are doubles counting days, with the time of day as the fraction, and each is built from its
 * parts and taken apart again. The time zone and the hook are shared state, so the tests that
 * change them put the old value back.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "rt/core.hpp"

namespace {

TEST(Dates, CreateAndTakeApart) {
  struct Case {
    int y, mo, d, h, mi, s;
    double dt;
  };
  // Day 0 is 1899-12-30, so noon on the next day is 1.5. Before it the count simply runs on below
  // zero: 18:00 on the 29th is six hours short of day 0, hence -0.25.
  const Case cases[] = {{1899, 12, 30, 0, 0, 0, 0},       {1899, 12, 31, 12, 0, 0, 1.5},
                        {1900, 1, 1, 0, 0, 0, 2},         {2000, 2, 29, 6, 0, 0, 36585.25},
                        {2024, 3, 14, 9, 5, 0, 45365.37847222222}, {1899, 12, 29, 18, 0, 0, -0.25}};
  for (const auto& c : cases) {
    double dt = rt::date_create_datetime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_NEAR(dt, c.dt, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(rt::date_get_year(dt), c.y);
    EXPECT_EQ(rt::date_get_month(dt), c.mo);
    EXPECT_EQ(rt::date_get_day(dt), c.d);
    EXPECT_EQ(rt::date_get_hour(dt), c.h);
    EXPECT_EQ(rt::date_get_minute(dt), c.mi);
    EXPECT_EQ(rt::date_get_second(dt), c.s);
  }
  // 23:59:59 does not round up into the next day.
  double late = rt::date_create_datetime(2023, 12, 31, 23, 59, 59);
  EXPECT_EQ(rt::date_get_day(late), 31);
  EXPECT_EQ(rt::date_get_second(late), 59);
  EXPECT_THROW(rt::date_create_datetime(2023, 2, 29, 0, 0, 0), rt::Error);
  EXPECT_THROW(rt::date_create_datetime(2023, 13, 1, 0, 0, 0), rt::Error);
  EXPECT_THROW(rt::date_create_datetime(2023, 1, 1, 24, 0, 0), rt::Error);
}

TEST(Dates, CurrentDateTimeInUtcMatchesTheSystemClock) {
  rt::Timezone before = rt::date_get_timezone();
  rt::date_set_timezone(rt::timezone_utc);
  EXPECT_EQ(rt::date_get_timezone(), rt::timezone_utc);
  std::time_t t0 = std::time(nullptr);
  double dt = rt::date_current_datetime();
  std::tm tm{};
  ::gmtime_r(&t0, &tm);
  EXPECT_EQ(rt::date_get_year(dt), tm.tm_year + 1900);
  // tm counts years from 1900 and months from 0, hence the two corrections.
  double expected = rt::date_create_datetime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  EXPECT_NEAR(dt, expected, 2.0 / 86400);  // within two seconds
  rt::date_set_timezone(before);
}

TEST(Clocks, AreMonotonic) {
  int64_t t = rt::current_time(), u = rt::get_timer();
  EXPECT_GE(t, 0);
  // Two readings may fall on the same tick, so equal values pass.
  EXPECT_GE(rt::current_time(), t);
  EXPECT_GE(rt::get_timer(), u);
}

TEST(Debug, HookCapturesMessages) {
  std::vector<std::string> lines;
  auto old = rt::set_debug_message_hook([&](const std::string& s) { lines.push_back(s); });
  rt::show_debug_message("");
  rt::show_debug_message("--- 1.) ---");
  // The old hook must return before lines goes out of scope, because the lambda holds it by
  // reference. It is also what sends the next message to stderr.
  rt::set_debug_message_hook(old);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "--- 1.) ---"}));

  testing::internal::CaptureStderr();
  rt::show_debug_message("to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

}  // namespace
