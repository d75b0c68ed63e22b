/*
 * Tests how EnvMap splits its input, tells an absent name from an empty value, and maps AUTH_LEVEL
 * to an access class.
 */
#include "base/env_map.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(EnvMap, FromListSplitsAtTheFirstEquals) {
  const EnvMap env = EnvMap::FromList({"A=1", "B=x=y", "C=", "NOEQUALS", "A=2", "=v"});
  EXPECT_EQ(env.Val("A"), "2");
  EXPECT_EQ(env.Val("B"), "x=y");
  EXPECT_TRUE(env.Is("C", ""));
  EXPECT_TRUE(env.Empty("C"));
  EXPECT_FALSE(env.Is("NOEQUALS", ""));
  EXPECT_TRUE(env.Empty("NOEQUALS"));
  EXPECT_EQ(env.Val(""), "v");
  // The names are A, B, C and the empty one from "=v"; the second A replaced the first.
  EXPECT_EQ(env.vars.size(), 4u);
}

TEST(EnvMap, IsNeedsAStoredEqualValue) {
  const EnvMap env = EnvMap::FromList({"PARAM_sok=ok", "REQUEST_METHOD=GET "});
  // The value must match to the last character: "GET " with its blank is not "GET".
  EXPECT_TRUE(env.Is("PARAM_sok", "ok"));
  EXPECT_FALSE(env.Is("REQUEST_METHOD", "GET"));
  EXPECT_FALSE(env.Is("PARAM_elid", ""));
}

TEST(EnvMap, AccessClassFromAuthLevel) {
  // Numbers without a class of their own give 4, unreadable text 100. The largest 64-bit value
  // still parses and gives 4; one more overflows and gives 100.
  struct Case {
    const char* level;  // nullptr: absent
    int want;
  } cases[] = {
      {nullptr, 100}, {"", 100},  {"9", 3},     {"16", 2},   {"29", 1},
      {"30", 0},      {"31", -1}, {"030", 0},   {"+30", 0},  {"17", 4},
      {"0", 4},       {"-30", 4}, {" 30", 100}, {"30 ", 100}, {"3O", 100},
      {"+", 100},     {"-", 100}, {"+-30", 100}, {"--30", 100}, {"30.0", 100},
      {"0x1e", 100},  {"1_6", 100},
      {"9223372036854775807", 4}, {"-9223372036854775808", 4},
      {"9223372036854775808", 100}, {"-9223372036854775809", 100},
      {"99999999999999999999999", 100},
  };
  for (const Case& c : cases) {
    EnvMap env;
    if (c.level != nullptr) env.Set("AUTH_LEVEL", c.level);
    EXPECT_EQ(env.AccessClass(), c.want) << (c.level ? c.level : "(absent)");
  }
}

}  // namespace
}  // namespace qx
