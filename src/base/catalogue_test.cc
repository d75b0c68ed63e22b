#include "base/catalogue.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace qx {
namespace {

/// A catalogue of this test's own.
enum class TestPhrase : uint8_t { kRecords, kUnnamed, kRemountFailed, kPercent, kCount };

constexpr CatalogueEntry kTestCatalogue[] = {
    {TestPhrase::kRecords, TextKind::kPiece,
     {.ru = "%1 запись|%1 записи|%1 записей", .en = "%1 record|%1 records"}},
    {TestPhrase::kUnnamed, TextKind::kPiece,
     {.ru = "в %1 не назван %2|в %1 не названы %2", .en = "%1 does not name %2"}},
    {TestPhrase::kRemountFailed, TextKind::kNotice,
     {.ru = "Не удалось перемонтировать %1 (%2)", .en = "Could not remount %1 (%2)."}},
    {TestPhrase::kPercent, TextKind::kCaption, {.ru = "CPU, %", .en = "CPU, %"}},
};
static_assert(IsCatalogueOf<TestPhrase>(kTestCatalogue));

std::span<const CatalogueEntry> Catalogue(TestPhrase) { return kTestCatalogue; }

TEST(Catalogue, APhraseFindsItsEntryInEveryLanguage) {
  EXPECT_EQ(Say(TestPhrase::kRemountFailed, Lang::kRu), "Не удалось перемонтировать %1 (%2)");
  EXPECT_EQ(Say(TestPhrase::kRemountFailed, Lang::kEn), "Could not remount %1 (%2).");
  EXPECT_EQ(Say(TestPhrase::kPercent, Lang::kEn), "CPU, %");
}

TEST(Catalogue, CountedTextsAgreeWithTheirNumber) {
  struct Case {
    TestPhrase phrase;
    Lang lang;
    uint64_t count;
    std::string want;
  } cases[] = {
      {TestPhrase::kRecords, Lang::kEn, 0, "0 records"},
      {TestPhrase::kRecords, Lang::kEn, 1, "1 record"},
      {TestPhrase::kRecords, Lang::kEn, 21, "21 records"},
      {TestPhrase::kRecords, Lang::kRu, 1, "1 запись"},
      {TestPhrase::kRecords, Lang::kRu, 4, "4 записи"},
      {TestPhrase::kRecords, Lang::kRu, 11, "11 записей"},
      {TestPhrase::kRecords, Lang::kRu, 22, "22 записи"},
      {TestPhrase::kRecords, Lang::kRu, 111, "111 записей"},
      // Two forms are one thing and any other number, in either language;
      // a text of one form is said of any number.
      {TestPhrase::kUnnamed, Lang::kRu, 1, "в 1 не назван a"},
      {TestPhrase::kUnnamed, Lang::kRu, 21, "в 21 не названы a"},
      {TestPhrase::kUnnamed, Lang::kEn, 3, "3 does not name a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SayCount(c.phrase, c.lang, c.count, {std::to_string(c.count), "a"}), c.want);
  }
}

TEST(Catalogue, ArgumentsArePlacedAsTheyAre) {
  // An argument that itself looks like a placeholder is not read again; a
  // placeholder without an argument stays.
  EXPECT_EQ(SayWith(TestPhrase::kRemountFailed, Lang::kEn, {"%2", "100%"}),
            "Could not remount %2 (100%).");
  EXPECT_EQ(SayWith(TestPhrase::kRemountFailed, Lang::kRu, {"web1"}),
            "Не удалось перемонтировать web1 (%2)");
  EXPECT_EQ(SayWith(TestPhrase::kPercent, Lang::kEn, {"x"}), "CPU, %");
}

}  // namespace
}  // namespace qx
