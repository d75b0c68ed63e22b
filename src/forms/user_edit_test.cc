/*
 * Checks how a preset's printed properties become limits, types and a count, and which type word a
 * user's own limit gets. Both tests compare plain function results from a table, so no panel or
 * limits tool is run.
 */
#include "forms/user_edit.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// The qxproc value 9223372036854775808 is one above the largest int64_t, so it fails to parse and
// the limit stays 0 without being counted. "+50" does parse, as 50.
TEST(UserForm, ReadPresetLimits) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    LimitValues values;  // cpu, mem, swap, proc
    std::array<std::string, kLimitCount> types;
    // A value and a type for each of the four limits make 8 for the whole preset. Two qxproc lines
    // make 2, though only the later value, 4, is kept.
    int count;
  } cases[] = {
      {"a whole preset among other properties",
       {"name=basic", "qxfs=on", "qxcpu=100", "qxcputype=Custom", "qxmem=-1", "qxmemtype=Default",
        "qxswap=1", "qxswaptype=Off", "qxproc=+50", "qxproctype=Unlimited", "no equals sign"},
       {100, -1, 1, 50},
       {"Custom", "Default", "Off", "Unlimited"},
       8},
      {"values that are not decimal integers are passed over",
       {"qxcpu=", "qxmem=1.5", "qxswap= 256", "qxproc=9223372036854775808", "qxcputype=",
        "qxmemtype=Custom=x"},
       {0, 0, 0, 0},
       {"", "Custom=x", "", ""},
       1},
      {"keys are exact; a repeated key counts again and the last one stays",
       {"QXCPU=5", "qxcpu =5", "xqxcpu=5", "qxcpus=5", "qxcputypes=x", "qxproc=3", "qxproc=4"},
       {0, 0, 0, 4},
       {"", "", "", ""},
       2},
      {"a failed run", {""}, {0, 0, 0, 0}, {"", "", "", ""}, 0},
  };
  for (const Case& c : cases) {
    const PresetLimits p = ReadPresetLimits(c.lines);
    EXPECT_EQ(p.values, c.values) << c.what;
    EXPECT_EQ(p.types, c.types) << c.what;
    EXPECT_EQ(p.count, c.count) << c.what;
  }
}

// A missing record wins over the value: 0 gives "Unlimited" for a found user but "Default"
// otherwise. Among negative values -1 is special, while -2 is "Custom".
TEST(UserForm, UserLimitType) {
  struct Case {
    bool found;
    int64_t v;
    bool can_be_off;
    std::string_view type;
  } cases[] = {
      {true, 0, false, "Unlimited"}, {true, -1, false, "Default"},  {true, 50, false, "Custom"},
      {true, 1, false, "Custom"},    {true, 1, true, "Off"},         {true, 0, true, "Unlimited"},
      {true, -2, false, "Custom"},   {false, 0, false, "Default"},   {false, 1, true, "Default"},
      {false, 50, false, "Default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserLimitType(c.found, c.v, c.can_be_off), c.type)
        << c.found << " " << c.v << " " << c.can_be_off;
  }
}

}  // namespace
}  // namespace qx
