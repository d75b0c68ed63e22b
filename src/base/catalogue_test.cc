#include "base/catalogue.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace qx {
namespace {

/// A catalogue of this test's own; its Russian is transliterated.
enum class TestPhrase : uint8_t { kRecords, kUnnamed, kRemountFailed, kPercent, kCount };

constexpr CatalogueEntry<TestPhrase> kTestCatalogue[] = {
    {TestPhrase::kRecords, TextKind::kPiece,
     {.ru = "%1 zapis|%1 zapisi|%1 zapisey", .en = "%1 record|%1 records"}},
    {TestPhrase::kUnnamed, TextKind::kPiece,
     {.ru = "v %1 ne nazvan %2|v %1 ne nazvany %2", .en = "%1 does not name %2"}},
    {TestPhrase::kRemountFailed, TextKind::kNotice,
     {.ru = "Ne udalos peremontirovat %1 (%2)", .en = "Could not remount %1 (%2)."}},
    {TestPhrase::kPercent, TextKind::kCaption, {.ru = "CPU, %", .en = "CPU, %"}},
};
static_assert(IsCatalogueOf<kTestCatalogue>());

std::span<const CatalogueEntry<TestPhrase>> Catalogue(TestPhrase) { return kTestCatalogue; }

TEST(Catalogue, APhraseFindsItsEntryInEveryLanguage) {
  EXPECT_EQ(Say(TestPhrase::kRemountFailed, Lang::kRu), "Ne udalos peremontirovat %1 (%2)");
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
      {TestPhrase::kRecords, Lang::kRu, 1, "1 zapis"},
      {TestPhrase::kRecords, Lang::kRu, 4, "4 zapisi"},
      {TestPhrase::kRecords, Lang::kRu, 11, "11 zapisey"},
      {TestPhrase::kRecords, Lang::kRu, 22, "22 zapisi"},
      {TestPhrase::kRecords, Lang::kRu, 111, "111 zapisey"},
      // Two forms are one thing and any other number, in either language;
      // a text of one form is said of any number.
      {TestPhrase::kUnnamed, Lang::kRu, 1, "v 1 ne nazvan a"},
      {TestPhrase::kUnnamed, Lang::kRu, 21, "v 21 ne nazvany a"},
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
            "Ne udalos peremontirovat web1 (%2)");
  EXPECT_EQ(SayWith(TestPhrase::kPercent, Lang::kEn, {"x"}), "CPU, %");
}

}  // namespace
}  // namespace qx
