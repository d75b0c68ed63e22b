/*
 * Holds the limit table against a second, separately written set of expected values, row by row.
 * The first test shows that both tables have the same length and order, the second compares what
 * each row's functions, options and texts give.
 */
#include "limits/limit_table.h"

#include <gtest/gtest.h>

#include "base/catalogue.h"
#include "limits/named_limits_for_test.h"

namespace qx {
namespace {

TEST(LimitTable, EveryLimitHasItsOwnTestValuesInTheTablesOrder) {
  // Stops the test on a mismatch, because the loop below indexes both tables up to kLimitCount.
  ASSERT_EQ(std::size(kSampleLimits), kLimitCount);
  for (size_t i = 0; i < kLimitCount; ++i) EXPECT_EQ(kSampleLimits[i].name, kLimits[i].name);
}

TEST(LimitTable, EachRowGivesWhatItsTestValuesSay) {
  // Memory lies above the 2148 cap of the fallback and swap below it, so the fallbacks are 2148
  // and 2000 and both sides of the cap are covered.
  const SystemInfo test_host = {.cpu = 2, .mem = 4000, .swap = 2000};
  for (const Limit& limit : kLimits) {
    const SampleLimit& want = SampleOf(limit);
    SCOPED_TRACE(limit.name);
    EXPECT_EQ(limit.max(test_host), want.max);
    EXPECT_EQ(limit.fallback(test_host), want.fallback);
    EXPECT_EQ(limit.can_be_off, want.optional);
    EXPECT_EQ(std::string(limit.option) + want.value + std::string(limit.unit), want.custom_arg);
    for (const Lang lang : Lang::All()) {
      SCOPED_TRACE(LangCode(lang));
      EXPECT_EQ(Say(limit.caption.phrase, lang), TextIn(want.caption, lang));
      EXPECT_EQ(Say(limit.unlimited_text.phrase, lang), TextIn(want.unlimited, lang));
      EXPECT_EQ(Say(limit.default_prefix.phrase, lang), TextIn(want.default_prefix, lang));
      EXPECT_EQ(Say(limit.shown_value.phrase, lang), TextIn(want.shown_value, lang));
      // A limit without an off text is compared as an empty text.
      EXPECT_EQ(limit.off_text ? Say(*limit.off_text, lang) : "", TextIn(want.off, lang));
    }
  }
}

}  // namespace
}  // namespace qx
