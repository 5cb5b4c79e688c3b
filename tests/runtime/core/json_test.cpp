/*
 * These tests check the JSON bridge between text and the runtime's maps and lists. Encoding walks
 * a container and its nested children in order; decoding builds a tree whose children belong to
 * the returned map, so destroying that map releases them all. Malformed text and cyclic containers
 * raise rt::Error, and a failed decode must leave no containers behind.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "rt/json.hpp"

namespace {

TEST(Json, EncodesNestedContainers) {
  rt::DsMap m = rt::ds_map_create();
  rt::ds_map_set(m, "name", "Chart \"1\"");
  rt::ds_map_set(m, "count", 255);
  rt::ds_map_set(m, "ratio", 0.5);
  rt::ds_map_set(m, "on", true);
  // Undefined is written as null rather than left out.
  rt::ds_map_set(m, "none", rt::undefined);
  rt::DsMap stash = rt::ds_map_create();
  rt::ds_map_set(stash, "310", 2);
  // The stash is handed over to m, so it is written as a nested object and goes away when m is
  // destroyed.
  rt::ds_map_add_map(m, "stash", stash);
  rt::DsList dims = rt::ds_list_create();
  rt::ds_list_add(dims, 40, 30);
  rt::ds_map_add_list(m, "dims", dims);
  rt::ds_map_set(m, "arr", rt::Array{1, "x"});
  EXPECT_EQ(rt::json_encode(m),
            R"({"name":"Chart \"1\"","count":255,"ratio":0.5,"on":true,"none":null,"stash":{"310":2},"dims":[40,30],"arr":[1,"x"]})");
  rt::ds_map_destroy(m);
  EXPECT_FALSE(rt::ds_exists(stash));
}

TEST(Json, BrokenUtf8IsReplacedNotFatal) {
  // The byte FF can never occur in valid UTF-8. It becomes U+FFFD, whose three bytes are EF BF BD,
  // and the text around it is kept.
  EXPECT_EQ(rt::json_encode(rt::Value("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, RefusesCycles) {
  rt::DsList l = rt::ds_list_create();
  // The list holds itself as a plain element, so following it without a check would never end.
  rt::ds_list_add(l, l);
  EXPECT_THROW(rt::json_encode(l), rt::Error);
  rt::ds_list_destroy(l);
}

TEST(Json, RoundTripKeepsKindsAndNesting) {
  const std::string text =
      R"({"settingsToggleLightMode":true,"settingsTabTypeLastViewed":-1,"settingsTabNameLastViewed":"",)"
      R"("settingsMyStash":{"310":2,"B5200":1},"main_dim":[120,80],"x":1.25,"off":false,"n":null})";
  rt::DsMap m = rt::json_decode(text);
  EXPECT_EQ(rt::ds_map_find_value(m, "settingsToggleLightMode"), rt::Value(true));
  EXPECT_EQ(rt::ds_map_find_value(m, "off"), rt::Value(false));
  EXPECT_EQ(rt::ds_map_find_value(m, "settingsTabTypeLastViewed"), rt::Value(-1));
  EXPECT_TRUE(rt::is_undefined(rt::ds_map_find_value(m, "n")));
  // A null entry still exists under its key. Since looking it up gives undefined, just as a
  // missing key does, only this call tells the two apart.
  EXPECT_TRUE(rt::ds_map_exists(m, "n"));
  EXPECT_TRUE(rt::ds_map_is_map(m, "settingsMyStash"));
  EXPECT_TRUE(rt::ds_map_is_list(m, "main_dim"));
  // This handle is borrowed from m and must not be destroyed separately; the checks at the end
  // show it going with its owner.
  rt::DsMap stash = rt::as_map(rt::ds_map_find_value(m, "settingsMyStash"));
  EXPECT_EQ(rt::ds_map_find_value(stash, "B5200"), rt::Value(1));
  rt::DsList dims = rt::as_list(rt::ds_map_find_value(m, "main_dim"));
  EXPECT_EQ(rt::ds_list_find_value(dims, 1), rt::Value(80));

  // Decoding what was encoded gives the same text again (keys keep their order).
  std::string again = rt::json_encode(m);
  rt::DsMap m2 = rt::json_decode(again);
  // Both sides are encoder output, so the check does not depend on how the input text was spaced
  // or its numbers written.
  EXPECT_EQ(rt::json_encode(m2), again);
  rt::ds_map_destroy(m);
  rt::ds_map_destroy(m2);
  EXPECT_FALSE(rt::ds_exists(stash));
  EXPECT_FALSE(rt::ds_exists(dims));
}

TEST(Json, NonObjectTopLevelGoesUnderDefault) {
  rt::DsMap a = rt::json_decode("[1,[2]]");
  rt::DsList l = rt::as_list(rt::ds_map_find_value(a, "default"));
  EXPECT_EQ(rt::ds_list_size(l), 2);
  // The wrapper stays when encoding, so a decoded array comes back as an object with one "default"
  // member.
  EXPECT_EQ(rt::json_encode(a), R"({"default":[1,[2]]})");
  rt::ds_map_destroy(a);
  // Blanks around the value are allowed.
  rt::DsMap s = rt::json_decode(" \"txt\" ");
  EXPECT_EQ(rt::ds_map_find_value(s, "default"), rt::Value("txt"));
  rt::ds_map_destroy(s);
}

TEST(Json, RepeatedKeyKeepsTheLastValue) {
  rt::DsMap m = rt::json_decode(R"({"k":{"a":1},"k":[2]})");
  EXPECT_EQ(rt::ds_map_size(m), 1);
  EXPECT_TRUE(rt::ds_map_is_list(m, "k"));
  rt::ds_map_destroy(m);
}

// The number 1 and the text "1" are separate map keys but share one JSON name. In the last case
// the map holds z, "1" and 1; the output has two members, with "1" in second place carrying "n"
// from the later entry.
TEST(Json, KeysThatWriteAsOneNameKeepTheFirstPlaceAndTheLastValue) {
  struct Case {
    const char* name;
    std::vector<std::pair<rt::Value, rt::Value>> entries;
    const char* want;
  } cases[] = {
      {"text keys only", {{"b", 1}, {"a", 2}}, R"({"b":1,"a":2})"},
      {"number, then its text", {{1, "n"}, {"1", "t"}, {2, "x"}}, R"({"1":"t","2":"x"})"},
      {"text, then its number", {{"z", 0}, {"1", "t"}, {1, "n"}}, R"({"z":0,"1":"n"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::DsMap m = rt::ds_map_create();
    for (const auto& [k, v] : c.entries) rt::ds_map_set(m, k, v);
    EXPECT_EQ(rt::json_encode(m), c.want);
    rt::ds_map_destroy(m);
  }
}

TEST(Json, MalformedTextRaises) {
  // The last entry is 600 properly closed arrays, so nothing but its nesting depth can make it
  // fail.
  const std::string bad[] = {"", "{", R"({"a":})", "{'a':1}", R"({"a":1} x)", "[1,2", "nul", std::string(600, '[') + std::string(600, ']')};
  for (const auto& text : bad) {
    rt::DsMap probe = rt::ds_map_create();  // ids show whether a failed parse leaked containers
    EXPECT_THROW(rt::json_decode(text), rt::Error) << text.substr(0, 20);
    rt::DsMap after = rt::ds_map_create();
    // Ids rise and are not reused, so whatever the parse created has an id between the two probes.
    // Each of these must be gone again.
    for (int32_t id = probe.id + 1; id < after.id; ++id) EXPECT_FALSE(rt::ds_exists(rt::DsMap(id))) << text.substr(0, 20);
    rt::ds_map_destroy(probe);
    rt::ds_map_destroy(after);
  }
}

}  // namespace
