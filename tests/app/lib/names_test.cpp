/*
 * Checks the helpers that build names and numbers: zero padding, the UTC timestamp, numbered
 * variants of tab names, and version texts turned into comparable numbers. The tab name tests
 * build a Tabs list of records and pass its handle to the functions, which look for names in it.
 * The timestamp test changes the process's time zone and the runtime's zone setting, and puts both
 * back at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "lib/names.hpp"
#include "rt/ds.hpp"
#include "rt/time.hpp"

using namespace tavrin;

namespace {

// The time as the product reads it: time() can lag the precise clock by a
// tick, which near a second's end gives a bracket that misses the stamp.
std::string utc_now_text() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The list of open tabs, one tab record per name.
class Tabs {
 public:
  explicit Tabs(const std::vector<std::string>& names) : list(rt::ds_list_create()) {
    for (const std::string& n : names) {
      rt::DsMap tab = rt::ds_map_create();
      rt::ds_map_set(tab, "name", n);
      rt::ds_map_set(tab, "type", 1);
      rt::ds_list_add_map(list, tab);
    }
  }
  ~Tabs() { rt::ds_list_destroy(list); }
  rt::DsList list;
};

}  // namespace

TEST(ZeroPad, PadsButNeverCuts) {
  EXPECT_EQ(zero_pad(5, 2), "05");
  EXPECT_EQ(zero_pad(2024, 4), "2024");
  EXPECT_EQ(zero_pad(12345, 4), "12345");
  EXPECT_EQ(zero_pad(0, 2), "00");
}

TEST(Timestamp, IsUtcWhateverTheZoneAndRestoresIt) {
  const char* old_tz = std::getenv("TZ");
  // The text is copied before setenv runs, since changing the variable can invalidate the pointer
  // from getenv. Afterwards old_tz only tells whether TZ was set at all.
  std::string saved = old_tz != nullptr ? old_tz : "";
  ::setenv("TZ", "Asia/Kathmandu", 1);  // +05:45, so no whole-hour slip hides
  ::tzset();
  for (rt::Timezone zone : {rt::timezone_local, rt::timezone_utc}) {
    rt::date_set_timezone(zone);
    std::string before = utc_now_text();
    std::string stamp = get_timestamp_iso_8601();
    std::string after = utc_now_text();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << stamp;
    // The second may change between the readings, so the stamp may match either the time before or
    // the time after.
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " vs " << before;
    // The zone setting is shared state, so the function must leave it as it found it, whichever
    // zone was active.
    EXPECT_EQ(rt::date_get_timezone(), zone);
  }
  rt::date_set_timezone(rt::timezone_local);
  if (old_tz != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(UniqueNames, NumberedVariants) {
  struct Case {
    std::vector<std::string> open;
    std::string proposed, result;
  };
  // A name that is not open comes back unchanged. Otherwise a counter in brackets at the end is
  // taken off, with one space before it if there is one, and counted up until the name is free:
  // for "Chart (3)" the base is "Chart", 4 is taken, and 5 is used. Leading zeros are lost, so
  // (007) leads to (8). Brackets without a plain number stay part of the name, which then starts
  // at (0).
  const Case cases[] = {
      {{}, "Chart", "Chart"},
      {{}, "", ""},
      {{""}, "", " (0)"},
      {{"Chart", "Chart (0)"}, "Chart", "Chart (1)"},
      {{"Chart"}, "Chart", "Chart (0)"},
      {{"Chart"}, "chart", "chart"},
      {{"Chart (1)", "Chart (3)", "Chart (4)"}, "Chart (3)", "Chart (5)"},
      {{"Chart(3)"}, "Chart(3)", "Chart (4)"},
      {{"Chart  (2)"}, "Chart  (2)", "Chart  (3)"},
      {{"Chart (007)"}, "Chart (007)", "Chart (8)"},
      {{"Chart (x1)"}, "Chart (x1)", "Chart (x1) (0)"},
      {{"Chart ()"}, "Chart ()", "Chart () (0)"},
      {{"(5)"}, "(5)", " (6)"},
      {{"A (1) (2)"}, "A (1) (2)", "A (1) (3)"},
      {{"Chart)"}, "Chart)", "Chart) (0)"},
      {{"Rosé"}, "Rosé", "Rosé (0)"},
      // A counter too large to count on from exactly is no counter.
      {{"C (99999999999999999999)", "C (99999999999999999999) (0)"}, "C (99999999999999999999)", "C (99999999999999999999) (1)"},
  };
  for (const Case& c : cases) {
    Tabs tabs(c.open);
    EXPECT_EQ(get_updated_file_name_if_duplicate_detected(tabs.list, c.proposed), c.result) << c.proposed;
  }
}

TEST(UniqueNames, ExactMatchOnlyAndIgnoresBrokenRecords) {
  Tabs tabs({"Chart ", "Chart"});
  rt::ds_list_add(tabs.list, 42);  // not a tab record
  EXPECT_TRUE(name_exists(tabs.list, "Chart"));
  EXPECT_TRUE(name_exists(tabs.list, "Chart "));
  EXPECT_FALSE(name_exists(tabs.list, " Chart"));
  EXPECT_FALSE(name_exists(tabs.list, "CHART"));
}

TEST(VersionNumbers, Parts) {
  struct Case {
    rt::Value version;
    double number;
  };
  // The number is major * 10000 + minor * 100 + patch, so "2.2.5" gives 20000 + 200 + 5 = 20205.
  // Parts above 99 count as 99, which stops them from spilling into the next higher part:
  // "2.100.1" gives 20000 + 9900 + 1. Missing or empty parts count as 0, and a fourth part is
  // ignored.
  const Case cases[] = {
      {"2.2.5", 20205},        {"2.2", 20200},  {"3", 30000},      {"2.2.5.9", 20205},
      {"v2.10.0-beta", 21000}, {"2.05.1", 20501}, {"2.100.1", 29901}, {"2..5", 20005},
      {"", 0},                 {"abc", 0},      {2, 20000},        {"99.99.99", 999999},
      {"1.2.99999999999999999999999999999999999999", 10299}, {".", 0}, {"1.-2.3", 10203},
  };
  for (const Case& c : cases) EXPECT_EQ(version_to_number(c.version), c.number) << rt::string(c.version);
  // Compared as text, "2.10.0" would sort before "2.2.5"; as numbers, 20205 is below 21000.
  EXPECT_LT(version_to_number("2.2.5"), version_to_number("2.10.0"));
}
