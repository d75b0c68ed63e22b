/*
 * Checks how sliders get their names, ranges and starting values from the host totals and a limits
 * record. Record puts one pair of numbers into every limit, and Values keeps just the starting
 * values that MakeSliders returns, so a single expected row shows where the limits treat the same
 * input differently. Expected rows follow the order of the limits table and have to change with
 * it.
 */
#include "limits/sliders.h"

#include <gtest/gtest.h>

#include <iterator>

namespace qx {
namespace {

/// A record with its own value v and default d in every limit.
UserLimits Record(int64_t v, int64_t d) {
  UserLimits info;
  info.own.fill(v);
  info.defaults.fill(d);
  return info;
}

/// The starting value of each slider.
LimitValues Values(const SystemInfo& sys, const UserLimits& info) {
  const auto blocks = MakeSliders(sys, info);
  LimitValues values;
  for (size_t i = 0; i < kLimitCount; ++i) values[i] = blocks[i].value;
  return values;
}

TEST(MakeSliders, ElementsInOrderScaledByTheHost) {
  // The memory and swap maxima are the host totals rounded down to a multiple of ten: 7983 gives
  // 7980 and 2047 gives 2040. Four processors give 400.
  const auto blocks = MakeSliders({.cpu = 4, .mem = 7983, .swap = 2047}, UserLimits());
  struct Want {
    const char* name;
    int64_t min, max, step;
    bool optional;
  } want[] = {
      {"qxcpu", 10, 400, 10, false},
      {"qxmem", 10, 7980, 10, false},
      {"qxswap", 10, 2040, 10, true},
      {"qxproc", 10, 6400, 10, false},
  };
  // Stops the test before the loop could index past the end of the expected rows if the table
  // grows.
  ASSERT_EQ(std::size(want), kLimitCount);
  for (size_t i = 0; i < kLimitCount; ++i) {
    EXPECT_EQ(blocks[i].name, want[i].name);
    EXPECT_EQ(std::tie(blocks[i].min, blocks[i].max, blocks[i].step, blocks[i].can_be_off),
              std::tie(want[i].min, want[i].max, want[i].step, want[i].optional))
        << want[i].name;
    // A fresh finder with nothing configured.
    EXPECT_EQ(blocks[i].finder.element, "");
    EXPECT_EQ(blocks[i].finder.depth, 0);
  }
}

// An own value of 0 takes the default only from the limit's lowest usable one: 9 is too low for
// CPU, memory and swap, which fall back to 100, 2148 and 1990, while the process limit accepts it.
// An own value of -1 takes the default unchecked.
TEST(MakeSliders, StartingValues) {
  const SystemInfo host = {.cpu = 2, .mem = 3999, .swap = 1999};
  struct Case {
    const char* what;
    SystemInfo sys;
    UserLimits info;
    LimitValues want;  // cpu, mem, swap, proc
  } cases[] = {
      {"own values taken as they are", host, Record(50, 200), {50, 50, 50, 50}},
      {"own values outside the range are not clamped", host, Record(5, 0), {5, 5, 5, 5}},
      {"no limit of its own: a usable default", host, Record(0, 10), {10, 10, 10, 10}},
      {"no limit, default below 10: fallbacks", host, Record(0, 9), {100, 2148, 1990, 9}},
      {"no limit, default 1: process default taken", host, Record(0, 1), {100, 2148, 1990, 1}},
      {"no limit, default 0", host, Record(0, 0), {100, 2148, 1990, 16}},
      {"no limit, default -1", host, Record(0, -1), {100, 2148, 1990, 16}},
      {"default applies: taken even when unusable", host, Record(-1, 5), {5, 5, 5, 5}},
      {"default applies, default 0", host, Record(-1, 0), {0, 0, 0, 0}},
      {"default applies, default -1", host, Record(-1, -1), {-1, -1, -1, -1}},
      {"no host figures", SystemInfo(), Record(0, 0), {100, 0, 0, 16}},
      {"2149 MiB rounds to 2140",
       {.cpu = 1, .mem = 2149, .swap = 2149},
       Record(0, 0),
       {100, 2140, 2140, 16}},
      {"2155 MiB is capped at 2148",
       {.cpu = 1, .mem = 2155, .swap = 2155},
       Record(0, 0),
       {100, 2148, 2148, 16}},
  };
  for (const Case& c : cases) EXPECT_EQ(Values(c.sys, c.info), c.want) << c.what;
}

TEST(MakeSliders, SwapOffStartsLikeNoSwapLimit) {
  const SystemInfo host = {.cpu = 1, .mem = 1000, .swap = 1000};
  // An own value of 1 means off for swap alone; the other limits start at 1 as an ordinary value.
  UserLimits info = Record(1, 0);
  EXPECT_EQ(Values(host, info), (LimitValues{1, 1, 1000, 1}));
  // Index 2 is swap's place in the table. With a usable default, the slider starts there instead
  // of at the host's 1000.
  info.defaults[2] = 300;
  EXPECT_EQ(MakeSliders(host, info)[2].value, 300);
}

TEST(NamedSliders, NamesOnly) {
  const char* names[] = {"qxcpu", "qxmem", "qxswap", "qxproc"};
  ASSERT_EQ(std::size(names), kLimitCount);
  for (size_t i = 0; i < kLimitCount; ++i) {
    // The zeros also depend on MakeSliders filling a copy of this shared array.
    const LimitSlider& b = NamedSliders()[i];
    EXPECT_EQ(b.name, names[i]);
    EXPECT_EQ(std::tie(b.min, b.max, b.step, b.value, b.can_be_off),
              std::make_tuple(0, 0, 0, 0, false))
        << names[i];
  }
}

}  // namespace
}  // namespace qx
