/*
 * Checks the two functions that turn a stored default limit into what the settings form shows: a
 * type word and a slider number.
 */
#include "forms/server_defaults.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(ServerDefaultsFormTest, DefaultLimitType) {
  struct Case {
    int64_t d;
    bool can_be_off;
    std::string_view type;
  } cases[] = {
      {0, false, "Unlimited"}, {0, true, "Unlimited"}, {1, false, "Custom"}, {1, true, "Off"},
      {-1, false, "Custom"},   {-1, true, "Custom"},   {512, true, "Custom"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultLimitType(c.d, c.can_be_off), c.type) << c.d << " " << c.can_be_off;
  }
}

// The lower bound belongs to the limit but the fallback does not: 5 stays 5 for qxproc and becomes
// 10 for qxcpu.
TEST(ServerDefaultsFormTest, ShownDefaultValue) {
  struct Case {
    const char* name;
    int64_t value;
    int64_t shown;
  } cases[] = {
      {"qxcpu", 5, 10},    {"qxmem", 9, 10},    {"qxswap", 1, 10},    {"qxcpu", 10, 10},
      {"qxmem", 2048, 2048}, {"qxswap", -1, 10}, {"qxproc", 5, 5},     {"qxproc", 1, 1},
      {"qxproc", 0, 10},   {"qxproc", -1, 10},  {"qxproc", 6400, 6400},
  };
  for (const Case& c : cases) {
    const Limit* limit = nullptr;
    for (const Limit& l : kLimits) {
      if (l.name == c.name) limit = &l;
    }
    // Stops the test when a row's name is not in kLimits, before the null pointer would be
    // dereferenced below.
    ASSERT_NE(limit, nullptr) << c.name;
    EXPECT_EQ(ShownDefaultValue(*limit, c.value), c.shown) << c.name << " " << c.value;
  }
}

}  // namespace
}  // namespace qx
